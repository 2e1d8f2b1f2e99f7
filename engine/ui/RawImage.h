#pragma once
// Shows a whole texture (or a UV window of it) in the rectangle.
#include <memory>

#include "engine/render/Rect.h"
#include "engine/ui/Graphic.h"

namespace engine {

class RawImage : public MaskableGraphic {
public:
    std::string_view typeName() const override { return "RawImage"; }

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    void SetTexture(std::shared_ptr<Texture> t);
    Rect uvRect{0, 0, 1, 1};

    std::shared_ptr<Texture> mainTexture() const override { return texture_; }
    void OnPopulateMesh(VertexHelper& vh) override;
    void SetNativeSize() override;

private:
    std::shared_ptr<Texture> texture_;
};

}  // namespace engine
