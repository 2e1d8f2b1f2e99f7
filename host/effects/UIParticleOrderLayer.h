#pragma once
#include "engine/core/Component.h"

// Puts the particles under the nearest canvas above them one sorting order
// over that canvas, so they draw on top of it.
class UIParticleOrderLayer : public engine::Component {
public:
    void OnEnable() override;
};
