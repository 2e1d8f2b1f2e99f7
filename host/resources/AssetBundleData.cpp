/*
 * Opens a bundle file, caches the assets loaded from it and tracks the scene objects made from it.
 * The constructor stamps and opens the file, loads then fill the contents map, and Unload drops
 * the map and closes the bundle. The stamp kept from opening is later compared with the disk to
 * tell whether the record is out of date.
 */
#include "host/resources/AssetBundleData.h"

#include <algorithm>
#include <filesystem>

#include "engine/files/FileLocation.h"
#include "host/resources/ResourceManager.h"

namespace VeltoEngine {
namespace {

// Size and modification time of a file on disk; false for package entries.
bool Stamp(const std::string& path, uint64_t& size, int64_t& mtime) {
    engine::FileLocation loc;
    if (!engine::ParseFileLocation(path, loc) || loc.InPackage()) return false;
    std::error_code ec;
    size = std::filesystem::file_size(loc.path, ec);
    if (ec) return false;
    mtime = std::filesystem::last_write_time(loc.path, ec).time_since_epoch().count();
    return !ec;
}

}  // namespace

AssetBundleData::AssetBundleData(const std::string& path) : _path(path) {
    // Taken before the open, so a file replaced in between shows up as stale later instead of
    // passing as current.
    hasStamp_ = Stamp(path, size_, mtime_);
    DebugInfo::Log("open bundle " + path, LogLevel::Normal);
    std::string error;
    AssetbundleFile = engine::AssetBundle::LoadFromFile(path, &error);
    if (!AssetbundleFile) DebugInfo::Log(error, LogLevel::Error);
    AssetbundleContents.emplace();
}

void AssetBundleData::AddRelatedGameObjects(engine::GameObject* obj) {
    if (!_GameObjects) _GameObjects.emplace();
    auto& list = *_GameObjects;
    // Sweeping dead handles on each addition keeps the list from growing without end while objects
    // come and go.
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& r) { return !r; }), list.end());
    if (obj) list.push_back(obj->ref());
}

bool AssetBundleData::CanBeUnload() {
    // No list means that no object was ever recorded, which is not the same as all of them being
    // dead.
    if (!_GameObjects) return false;
    for (auto& r : *_GameObjects)
        if (r) return false;
    return true;
}

std::shared_ptr<engine::Asset> AssetBundleData::LoadUntyped(const std::string& name, bool (*accepts)(engine::AssetKind)) {
    if (!AssetbundleFile) {
        DebugInfo::Log("2 Invalid AssetBundleFile in path " + name, LogLevel::Error);
        return nullptr;
    }
    std::string why;
    auto asset = AssetbundleFile->LoadAsset(name, accepts, &why);
    if (!asset) DebugInfo::Log("3 Cannot load data from assetbundle " + name + " file:" + name + " (" + why + ")",
                               LogLevel::Error);
    // A failed load is stored as null too; LoadAsset treats that entry as not alive, erases it and
    // tries again.
    if (AssetbundleContents) (*AssetbundleContents)[name] = asset;
    return asset;
}

void AssetBundleData::LoadAll() {
    if (!AssetbundleFile) return;
    if (!AssetbundleContents) AssetbundleContents.emplace();
    // Names and assets come as pairs, so the two can never differ in length.
    for (auto& [name, asset] : AssetbundleFile->LoadAllAssets()) AssetbundleContents->emplace(ResourceManager::ToLowerPath(name), asset);
}

void AssetBundleData::Unload(bool clearAll) {
    AssetbundleContents.reset();
    if (AssetbundleFile) {
        AssetbundleFile->Unload(clearAll);
        AssetbundleFile.reset();
    }
}

bool AssetBundleData::IsStale() const {
    uint64_t size = 0;
    int64_t mtime = 0;
    const bool has = Stamp(_path, size, mtime);
    // A file that appeared or vanished since opening counts as changed; with no stamp on either
    // side, as for package entries, the record is never stale.
    if (has != hasStamp_) return true;
    return has && (size != size_ || mtime != mtime_);
}

}  // namespace VeltoEngine
