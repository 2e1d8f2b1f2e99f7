#pragma once
#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

// The water scroll of a scene mesh: the texture offsets of the layers its
// renderers' own material declares move at their speeds. The look needs a
// GPU; the offsets are kept and animated exactly and the texture draws
// unchanged (see the README's shaders).
class WaterAnimation : public engine::Component {
public:
    glm::vec2 texture1Speed{0.0f}, texture2Speed{0.0f}, bumpMap1Speed{0.0f}, bumpMap2Speed{0.0f}, distortSpeed{0.0f};
    glm::vec2 texture1UV{0.0f}, texture2UV{0.0f}, bumpMap1UV{0.0f}, bumpMap2UV{0.0f}, distortUV{0.0f};
    engine::Ref<engine::Renderer> renderer2;
    engine::Material* mat = nullptr;  // the renderer's own material, taken on the first frame
    void Start() override;
    void Update() override;
};
