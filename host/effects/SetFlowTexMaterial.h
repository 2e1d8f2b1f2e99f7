#pragma once
#include <glm/vec2.hpp>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/ui/Graphic.h"

// The flow light of a user-interface graphic: its own "UI/FlowLight"
// material with the flow texture, tint, tiling and rates (a look that needs
// a GPU: the properties are kept and animated).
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
