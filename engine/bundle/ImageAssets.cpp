/*
 * Copies pixels between bitmaps and textures, converts sprite descriptions to and from JSON, and
 * builds the drawable sprite from a description and its texture. SpriteInfo::Parse checks only the
 * form of the values, as it has no texture at hand; the SpriteAsset constructor later fits the
 * rectangle to the real size. The sprite accessors check on each call that both the sprite and its
 * texture asset are alive.
 */
#include "engine/bundle/ImageAssets.h"

#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/bundle/JsonGlm.h"
#include "engine/bundle/JsonLimits.h"

namespace engine {

// The pixel count must match the size exactly, since the row copies below read from the bitmap
// without further checks.
std::shared_ptr<Texture> TextureFromBitmap(const Bitmap& image, std::string name) {
    if (image.empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) return nullptr;
    auto t = Texture::Create(image.width, image.height, Color::Clear(), std::move(name));
    if (!t) return nullptr;
    SDL_Surface* s = t->surface();
    const size_t row = static_cast<size_t>(image.width) * 4;
    // Copied row by row because a surface's pitch may be larger than width * 4, while bitmap rows
    // are packed.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch, image.rgba.data() + y * row, row);
    t->MarkModified();
    return t;
}

Bitmap BitmapFromTexture(const Texture& texture) {
    Bitmap img;
    const SDL_Surface* s = texture.surface();
    img.width = s->w;
    img.height = s->h;
    const size_t row = static_cast<size_t>(s->w) * 4;
    // The result is packed, so padding at the end of surface rows is left behind.
    img.rgba.resize(row * s->h);
    for (int y = 0; y < s->h; ++y)
        std::memcpy(img.rgba.data() + y * row, static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch, row);
    return img;
}

bool SpriteInfo::Parse(std::string_view text, SpriteInfo& out, std::string* error) {
    nlohmann::json j;
    const bool parsed = ParseJsonLimited(text, j);
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!parsed || !j.is_object()) return fail("sprite is not a JSON object");
    if (!j.contains("texture") || !j["texture"].is_string()) return fail("sprite names no texture");
    // Filled apart from `out`, which changes only on success; keys left out keep the struct's
    // defaults.
    SpriteInfo s;
    try {
        s.texture = j["texture"].get<std::string>();
        if (j.contains("rect")) s.rect = j["rect"].get<glm::vec4>();
        if (j.contains("pivot")) s.pivot = j["pivot"].get<glm::vec2>();
        if (j.contains("border")) s.border = j["border"].get<glm::vec4>();
        if (j.contains("pixelsPerUnit")) s.pixelsPerUnit = j["pixelsPerUnit"].get<float>();
    } catch (const nlohmann::json::exception& e) {
        return fail(std::string("bad sprite field: ") + e.what());
    }
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(s.pixelsPerUnit > 0)) return fail("sprite pixelsPerUnit must be positive");
    out = std::move(s);
    return true;
}

std::string SpriteInfo::ToJson() const {
    nlohmann::json j{{"texture", texture}, {"pivot", pivot}, {"border", border}, {"pixelsPerUnit", pixelsPerUnit}};
    // A negative size stands for the whole texture and is expressed by leaving "rect" out, which
    // Parse turns back into the default.
    if (rect.z >= 0 && rect.w >= 0) j["rect"] = rect;
    return j.dump();
}

SpriteAsset::SpriteAsset(std::string name, std::shared_ptr<TextureAsset> texture, SpriteInfo info)
    : Asset(std::move(name), AssetKind::Sprite), texture_(std::move(texture)), info_(std::move(info)) {
    const float w = texture_ ? static_cast<float>(texture_->width()) : 0.0f;
    const float h = texture_ ? static_cast<float>(texture_->height()) : 0.0f;
    glm::vec4& r = info_.rect;
    // One negative size replaces the whole rectangle, its corner included.
    if (r.z < 0 || r.w < 0) r = {0, 0, w, h};
    // The corner is clamped first so the room left for the size cannot be negative. On a 100x50
    // texture, [80, 10, 40, 60] becomes [80, 10, 20, 40]. info() then returns the clipped
    // rectangle.
    r.x = std::clamp(r.x, 0.0f, w);
    r.y = std::clamp(r.y, 0.0f, h);
    r.z = std::clamp(r.z, 0.0f, w - r.x);
    r.w = std::clamp(r.w, 0.0f, h - r.y);
    if (texture_ && texture_->texture()) {
        sprite_ = Sprite::Create(texture_->texture(), Rect(r.x, r.y, r.z, r.w), info_.pivot, info_.pixelsPerUnit,
                                 info_.border);
        if (sprite_) sprite_->name = Asset::name();
    }
}

std::shared_ptr<Sprite> SpriteAsset::sprite() const {
    // The sprite is withheld once its texture asset is destroyed, even though sprite_ is still
    // held here.
    if (IsDestroyed() || !texture_ || texture_->IsDestroyed()) return nullptr;
    return sprite_;
}

std::shared_ptr<TextureAsset> SpriteAsset::texture() const {
    if (IsDestroyed() || !texture_ || texture_->IsDestroyed()) return nullptr;
    return texture_;
}

}  // namespace engine
