/*
 * Finds sprites by key in one map shared by the whole process, loading a PNG from the package's
 * Resources folder on the first request. Register puts sprites into the same map, so a registered
 * sprite is found before any file is tried. Clear forgets both kinds, along with the remembered
 * misses.
 */
#include "host/ui/BuiltinSprites.h"

#include <map>
#include <vector>

#include "engine/files/Files.h"
#include "engine/files/Storage.h"
#include "engine/render/Texture.h"
#include "host/ui/RichTextMarkup.h"

namespace {
std::map<std::string, std::shared_ptr<engine::Sprite>>& Cache() {
    // Created on first use, so it is ready even when called during another file's static
    // initialization.
    static std::map<std::string, std::shared_ptr<engine::Sprite>> c;
    return c;
}
}  // namespace

namespace BuiltinSprites {

std::shared_ptr<engine::Sprite> Load(const std::string& key) {
    // Comes before the key is joined into a file path, so a refused key neither reaches the disk
    // nor takes room in the cache.
    if (!IsSpriteKey(key)) return nullptr;
    auto& cache = Cache();
    // The entry may hold null, a remembered miss, and is returned just the same.
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::shared_ptr<engine::Sprite> sprite;
    if (engine::Storage::IsConfigured()) {
        std::vector<uint8_t> bytes;
        const std::string path = engine::Storage::PackageAssetsPath() + "/Resources/" + key + ".png";
        if (engine::FileExists(path) && engine::ReadAllBytes(path, bytes)) {
            if (auto tex = engine::Texture::LoadFromMemory(bytes.data(), bytes.size(), key)) {
                sprite = engine::Sprite::FromTexture(tex);
                if (sprite) sprite->name = key;
            }
        }
    }
    // Misses are remembered too: a text shown every frame looks again only after Clear.
    cache[key] = sprite;
    return sprite;
}

void Register(const std::string& key, std::shared_ptr<engine::Sprite> sprite) {
    if (sprite) sprite->name = key;
    // Replaces what was cached under the key; registering null makes Load return null without
    // trying the file.
    Cache()[key] = std::move(sprite);
}

void Clear() { Cache().clear(); }

}  // namespace BuiltinSprites
