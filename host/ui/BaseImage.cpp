#include "host/ui/BaseImage.h"

#include "engine/ui/Canvas.h"

void BaseImage::SetSprite(std::shared_ptr<engine::Sprite> s) {
    if (s == m_Sprite) return;
    m_Sprite = std::move(s);
    SetAllDirty();
}

void BaseImage::SetOverrideSprite(std::shared_ptr<engine::Sprite> s) {
    if (s == m_OverrideSprite) return;
    m_OverrideSprite = std::move(s);
    SetAllDirty();
}

std::shared_ptr<engine::Texture> BaseImage::mainTexture() const {
    const auto& s = overrideSprite();
    return s && s->texture ? s->texture : engine::Texture::White();
}

float BaseImage::pixelsPerUnit() const {
    const auto& s = overrideSprite();
    const float spritePpu = s ? s->pixelsPerUnit : 100.0f;
    engine::Canvas* c = canvas();
    const float ref = c ? c->referencePixelsPerUnit : 100.0f;
    return spritePpu / (ref > 0 ? ref : 100.0f);
}

float BaseImage::preferredWidth() const {
    const auto& s = overrideSprite();
    const float ppu = pixelsPerUnit();
    return s && ppu > 0 ? s->rect.width / ppu : 0.0f;
}

float BaseImage::preferredHeight() const {
    const auto& s = overrideSprite();
    const float ppu = pixelsPerUnit();
    return s && ppu > 0 ? s->rect.height / ppu : 0.0f;
}
