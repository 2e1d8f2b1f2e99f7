#pragma once
// Components that animate material properties: the water and shadow
// scrolls of scene meshes, and the flow light of a user-interface graphic.
// Their shaders' looks need a GPU; the properties are kept and animated
// exactly, and the textures draw unchanged (see the README's shaders).
#include <glm/vec2.hpp>

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"

class WaterAnimation : public engine::Component {
public:
    glm::vec2 texture1Speed{0.0f}, texture2Speed{0.0f}, bumpMap1Speed{0.0f}, bumpMap2Speed{0.0f}, distortSpeed{0.0f};
    glm::vec2 texture1UV{0.0f}, texture2UV{0.0f}, bumpMap1UV{0.0f}, bumpMap2UV{0.0f}, distortUV{0.0f};
    engine::Ref<engine::Renderer> renderer2;
    engine::Material* mat = nullptr;  // the renderer's own material, taken on the first frame
    void Start() override;
    void Update() override;
};

class ShadowAnimation : public engine::Component {
public:
    glm::vec2 bumpMap1Speed{0.0f}, bumpMap2Speed{0.0f};
    glm::vec2 bumpMap1UV{0.0f}, bumpMap2UV{0.0f};
    engine::Ref<engine::Renderer> renderer2;
    void Start() override;
    void Update() override;
};

class SetFlowTexMaterial : public engine::Component {
public:
    float widthRate = 1, heightRate = 1, xOffsetRate = 0, yOffsetRate = 0;
    engine::Ref<engine::MaskableGraphic> maskableGraphic;
    std::shared_ptr<engine::Texture> flowTex;
    engine::Color tintCol = engine::Color::White();
    float speed = 2;
    glm::vec2 tiling{1.0f, 1.0f};
    float amScale = 0.05f;
    float width = 1;
    void Awake() override;
    void Start() override;
    void SetShader();
};

// The three for object templates, with their settings.
void RegisterMaterialAnimationTypes();
