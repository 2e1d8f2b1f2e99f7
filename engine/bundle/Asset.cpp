/*
 * Turns asset kinds into words for messages, checks kind numbers read from a file, and keeps a
 * process-wide table of decoders keyed by type name. Registering and looking up share one mutex.
 * The bundle code consults the table when it decodes a Data entry.
 */
#include "engine/bundle/Asset.h"

#include <map>
#include <mutex>

namespace engine {

const char* AssetKindName(AssetKind kind) {
    switch (kind) {
    case AssetKind::Template: return "template";
    case AssetKind::Text: return "text";
    case AssetKind::Bytes: return "bytes";
    case AssetKind::Texture: return "texture";
    case AssetKind::Sprite: return "sprite";
    case AssetKind::AudioClip: return "audio clip";
    case AssetKind::VideoClip: return "video clip";
    case AssetKind::Shader: return "shader";
    case AssetKind::Material: return "material";
    case AssetKind::Scene: return "scene";
    case AssetKind::Data: return "data";
    case AssetKind::Manifest: return "manifest";
    case AssetKind::AnimationClip: return "animation clip";
    case AssetKind::Mesh: return "mesh";
    }
    return "unknown";
}

bool IsKnownAssetKind(uint8_t v) {
    return v >= static_cast<uint8_t>(AssetKind::Template) && v <= static_cast<uint8_t>(AssetKind::Mesh);
}

namespace {
// Built on first use, so a static initializer in another source file can already register a
// decoder.
std::mutex& TypesMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, DataAssetTypes::Decoder>& Types() {
    static std::map<std::string, DataAssetTypes::Decoder> t;
    return t;
}
}  // namespace

void DataAssetTypes::Register(const std::string& typeName, Decoder decoder) {
    std::lock_guard lock(TypesMutex());
    Types()[typeName] = std::move(decoder);
}

// The pointer outlives the lock: map nodes stay put while other types are added, and nothing here
// erases them. Registering the same name again replaces the decoder behind it.
const DataAssetTypes::Decoder* DataAssetTypes::Find(const std::string& typeName) {
    std::lock_guard lock(TypesMutex());
    auto it = Types().find(typeName);
    return it == Types().end() ? nullptr : &it->second;
}

}  // namespace engine
