#pragma once
#include "engine/core/Component.h"

// Puts the particles under the nearest canvas above them one sorting order
// over that canvas, so a camera's sort draws them on top of it (under an
// overlay canvas they draw in that canvas's place anyway).
class UIParticleOrderLayer : public engine::Component {
public:
    void OnEnable() override;
};
