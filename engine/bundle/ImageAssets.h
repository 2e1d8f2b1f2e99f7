#pragma once
// Pictures in bundles: a texture (a PNG or JPEG decoded when loaded) and a
// sprite, a rectangle of a texture of the same bundle, stored as JSON:
//   {"texture": name, "rect": [x, y, w, h], "pivot": [0.5, 0.5],
//    "border": [left, bottom, right, top], "pixelsPerUnit": 100}
// "rect" (pixels from the bottom-left corner) defaults to the whole texture.
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/bundle/Asset.h"
#include "engine/bundle/ImageCodec.h"

namespace engine {

class TextureAsset : public Asset {
public:
    TextureAsset(std::string name, Image image) : Asset(std::move(name), AssetKind::Texture), image_(std::move(image)) {}
    const Image& image() const { return image_; }
    int width() const { return image_.width; }
    int height() const { return image_.height; }
    static bool Accepts(AssetKind k) { return k == AssetKind::Texture; }

protected:
    void Release() override { image_ = Image{}; }

private:
    Image image_;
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
    const SpriteInfo& info() const { return info_; }
    static bool Accepts(AssetKind k) { return k == AssetKind::Sprite; }

protected:
    void Release() override { texture_.reset(); }

private:
    std::shared_ptr<TextureAsset> texture_;
    SpriteInfo info_;
};

}  // namespace engine
