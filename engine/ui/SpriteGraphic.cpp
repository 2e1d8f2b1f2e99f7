/*
 * Stores the sprite and its override, marking the graphic dirty only when the pointer really
 * changes.
 */
#include "engine/ui/SpriteGraphic.h"

#include "engine/ui/Canvas.h"

namespace engine {

void SpriteGraphic::SetSprite(std::shared_ptr<Sprite> s) {
    if (s == sprite_) return;
    sprite_ = std::move(s);
    SetAllDirty();
}

void SpriteGraphic::SetOverrideSprite(std::shared_ptr<Sprite> s) {
    if (s == overrideSprite_) return;
    overrideSprite_ = std::move(s);
    SetAllDirty();
}

// A 200 pixel per unit sprite on a canvas with reference 100 gives 2. A reference of zero or less
// counts as 100.
float SpriteGraphic::SpritePixelsPerUnit() const {
    const auto& s = overrideSprite();
    const float spritePpu = s ? s->pixelsPerUnit : 100.0f;
    const Canvas* c = canvas();
    const float ref = c ? c->referencePixelsPerUnit : 100.0f;
    return spritePpu / (ref > 0 ? ref : 100.0f);
}

}  // namespace engine
