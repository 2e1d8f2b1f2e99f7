#pragma once
#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Renderer.h"

// The shadow scroll of a scene mesh: its material's two bump maps move at
// their speeds (a look that needs a GPU: the offsets are kept and animated).
class ShadowAnimation : public engine::Component {
public:
    glm::vec2 bumpMap1Speed{0.0f}, bumpMap2Speed{0.0f};
    glm::vec2 bumpMap1UV{0.0f}, bumpMap2UV{0.0f};
    engine::Ref<engine::Renderer> renderer2;
    void Start() override;
    void Update() override;
};
