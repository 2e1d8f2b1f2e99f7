/*
 * Supplies a sprite graphic's texture and its preferred size, which is the sprite's rectangle
 * divided by its pixels per unit.
 */
#include "host/ui/BaseImage.h"

#include "engine/render/Texture.h"

std::shared_ptr<engine::Texture> BaseImage::mainTexture() const {
    const auto& s = overrideSprite();
    return s && s->texture ? s->texture : engine::Texture::White();
}

float BaseImage::preferredWidth() const {
    const auto& s = overrideSprite();
    const float ppu = pixelsPerUnit();
    // A sprite 200 pixels wide at 100 pixels per unit prefers 2. No sprite, or a scale not above
    // zero, gives 0 and avoids the division.
    return s && ppu > 0 ? s->rect.width / ppu : 0.0f;
}

float BaseImage::preferredHeight() const {
    const auto& s = overrideSprite();
    const float ppu = pixelsPerUnit();
    return s && ppu > 0 ? s->rect.height / ppu : 0.0f;
}
