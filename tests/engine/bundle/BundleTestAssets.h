#pragma once
// Small pictures and bundles for tests of the bundle layer and its users.
#include <string>

#include "engine/bundle/BundleFile.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/bundle/ImageCodec.h"

namespace velto_test {

// A w x h PNG of one colour.
inline std::string SolidPng(int w, int h, uint8_t r = 200, uint8_t g = 100, uint8_t b = 50) {
    engine::Bitmap img;
    img.width = w;
    img.height = h;
    for (int i = 0; i < w * h; ++i) img.rgba.insert(img.rgba.end(), {r, g, b, 255});
    std::string png;
    engine::EncodePng(img, png);
    return png;
}

// Adds a texture and a whole-picture sprite under the same name.
inline void AddPicture(engine::BundleWriter& w, const std::string& name, int width = 4, int height = 4) {
    w.Add(name, engine::AssetKind::Texture, SolidPng(width, height));
    engine::SpriteInfo info;
    info.texture = name;
    w.Add(name, engine::AssetKind::Sprite, info.ToJson());
}

}  // namespace velto_test
