#pragma once
// Shows a sprite in the rectangle: stretched (simple), nine-sliced by the
// sprite's border, tiled, or partly filled (horizontal, vertical, or a
// radial sweep of 90, 180 or 360 degrees) by fillAmount. Without a sprite
// it is a flat rectangle in its colour.
#include <memory>

#include "engine/render/Sprite.h"
#include "engine/ui/CanvasRaycastFilter.h"
#include "engine/ui/SpriteGraphic.h"

namespace engine {

class Image : public SpriteGraphic, public ICanvasRaycastFilter {
public:
    std::string_view typeName() const override { return "Image"; }

    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
    // fillOrigin values per method.
    enum OriginHorizontal { Left = 0, Right = 1 };
    enum OriginVertical { Bottom = 0, Top = 1 };
    enum Origin90 { BottomLeft = 0, TopLeft = 1, TopRight = 2, BottomRight = 3 };
    enum Origin180 { Bottom180 = 0, Left180 = 1, Top180 = 2, Right180 = 3 };
    enum Origin360 { Bottom360 = 0, Right360 = 1, Top360 = 2, Left360 = 3 };

    Type type = Type::Simple;
    bool preserveAspect = false;
    bool fillCenter = true;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float v);
    float pixelsPerUnitMultiplier = 1.0f;
    // A hit needs at least this alpha at the point (0: every point hits).
    float alphaHitTestMinimumThreshold = 0.0f;

    // Sprite pixels per canvas unit, times the multiplier.
    float pixelsPerUnit() const;
    std::shared_ptr<Texture> mainTexture() const override;
    void OnPopulateMesh(VertexHelper& vh) override;
    void SetNativeSize() override;

    float preferredWidth() const override;
    float preferredHeight() const override;

    bool IsRaycastLocationValid(glm::vec2 screenPoint, const Camera* eventCamera) override;

private:
    Rect DrawingRect() const;
    void Simple(VertexHelper& vh, const Rect& r) const;
    void Sliced(VertexHelper& vh, const Rect& r) const;
    void Tiled(VertexHelper& vh, const Rect& r) const;
    void Filled(VertexHelper& vh, const Rect& r) const;

    float fillAmount_ = 1.0f;
};

}  // namespace engine
