#pragma once
#include <glm/vec2.hpp>

#include "engine/core/Component.h"

// On its first frame: 1024 x 768 widened (wider screens) or heightened
// (taller ones) to the screen's aspect ratio, set as its rectangle's size
// at the origin with scale 1. A screen of height 0 keeps 1024 x 768.
class UIMaskLayer : public engine::Component {
public:
    static glm::ivec2 MaskSize(int screenWidth, int screenHeight);
    void Start() override;
};
