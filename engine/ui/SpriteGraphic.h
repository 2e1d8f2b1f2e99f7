#pragma once
// A maskable graphic that shows a sprite, with an override shown instead
// while it is set (button states use it), and the layout sizes such
// graphics share. The image and the host's sprite-mesh graphics build on it.
#include <memory>

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"

namespace engine {

class SpriteGraphic : public MaskableGraphic, public ILayoutElement {
public:
    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> s);
    // The override when set, else the sprite.
    const std::shared_ptr<Sprite>& overrideSprite() const { return overrideSprite_ ? overrideSprite_ : sprite_; }
    void SetOverrideSprite(std::shared_ptr<Sprite> s);

    float minWidth() const override { return 0; }
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float flexibleHeight() const override { return -1; }

protected:
    // The shown sprite's pixels per unit over the canvas's reference pixels
    // per unit (100 each when missing).
    float SpritePixelsPerUnit() const;

private:
    std::shared_ptr<Sprite> sprite_, overrideSprite_;
};

}  // namespace engine
