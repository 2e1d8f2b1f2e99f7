#pragma once
// Pictures in bundles: a texture (a PNG or JPEG decoded when loaded) and a
// sprite, a rectangle of a texture of the same bundle, stored as JSON:
//   {"texture": name, "rect": [x, y, w, h], "pivot": [0.5, 0.5],
//    "border": [left, bottom, right, top], "pixelsPerUnit": 100}
// "rect" (pixels from the bottom-left corner) defaults to the whole texture.
// The assets wrap the engine's Texture and Sprite, which images draw; an
// image that holds one keeps it after the asset is destroyed.
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/bundle/Asset.h"
#include "engine/bundle/ImageCodec.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace engine {

// A texture with the picture's pixels; none for an empty image.
std::shared_ptr<Texture> TextureFromBitmap(const Bitmap& image, std::string name = {});
// The pixels of a texture (for encoding).
Bitmap BitmapFromTexture(const Texture& texture);

class TextureAsset : public Asset {
public:
    TextureAsset(std::string name, std::shared_ptr<Texture> texture)
        : Asset(std::move(name), AssetKind::Texture), texture_(std::move(texture)) {}
    // None once the asset is dead.
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    int width() const { return texture_ ? texture_->width() : 0; }
    int height() const { return texture_ ? texture_->height() : 0; }
    static bool Accepts(AssetKind k) { return k == AssetKind::Texture; }

protected:
    void Release() override { texture_.reset(); }

private:
    std::shared_ptr<Texture> texture_;
};

struct SpriteInfo {
    std::string texture;
    glm::vec4 rect{0, 0, -1, -1};  // x, y, w, h; a negative size means the whole texture
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec4 border{0, 0, 0, 0};
    float pixelsPerUnit = 100.0f;

    static bool Parse(std::string_view json, SpriteInfo& out, std::string* error = nullptr);
    std::string ToJson() const;
};

class SpriteAsset : public Asset {
public:
    // The rectangle is clipped to the texture.
    SpriteAsset(std::string name, std::shared_ptr<TextureAsset> texture, SpriteInfo info);
    // None once the sprite or its texture is dead.
    std::shared_ptr<TextureAsset> texture() const;
    // The engine sprite images show; none once dead.
    std::shared_ptr<Sprite> sprite() const;
    const SpriteInfo& info() const { return info_; }
    static bool Accepts(AssetKind k) { return k == AssetKind::Sprite; }

protected:
    void Release() override {
        texture_.reset();
        sprite_.reset();
    }

private:
    std::shared_ptr<TextureAsset> texture_;
    std::shared_ptr<Sprite> sprite_;
    SpriteInfo info_;
};

}  // namespace engine
