#pragma once
// An open ".xab" bundle. Opening reads the file whole (from the data folder,
// the package or any form engine/files reads) and checks its index; assets
// are decoded on first request and kept until the bundle is unloaded or
// nothing else holds them (UnloadUnusedAssets).
//
// Asset names match without regard to letter case, and also without the
// file extension: "uiatlas/common/btn_ok" finds "uiatlas/common/btn_ok.png".
// Where a texture and a sprite share a name, the requested kind decides.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/bundle/Asset.h"
#include "engine/bundle/BundleFile.h"

namespace engine {

class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
public:
    // None (with the reason) when the file is missing, truncated or corrupt.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& pathOrUrl, std::string* error = nullptr);
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::string bytes, std::string path,
                                                       std::string* error = nullptr);
    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    const std::string& path() const { return path_; }
    // False after Unload.
    bool IsLoaded() const { return loaded_; }
    // Names as stored, in file order.
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(std::string_view name) const;

    // The asset of that name whose kind T accepts, or none (and why): absent,
    // corrupt payload, undecodable, or not of type T.
    template <class T = Asset>
    std::shared_ptr<T> LoadAsset(std::string_view name, std::string* error = nullptr) {
        return std::dynamic_pointer_cast<T>(LoadAsset(name, &T::Accepts, error));
    }
    std::shared_ptr<Asset> LoadAsset(std::string_view name, bool (*accepts)(AssetKind), std::string* error);
    // Every asset that decodes, paired with its stored name, in file order.
    // Entries that fail are logged and left out.
    std::vector<std::pair<std::string, std::shared_ptr<Asset>>> LoadAllAssets();

    // Closes the bundle. With `unloadAllLoadedObjects` every asset made from
    // it is destroyed (holders see none); without, loaded assets stay alive
    // for as long as something holds them.
    void Unload(bool unloadAllLoadedObjects);

    // Drops every loaded asset that only its bundle still holds, in every
    // open bundle. Returns how many were dropped.
    static size_t UnloadUnusedAssets();
    // Bundles open in this process.
    static size_t OpenCount();

private:
    AssetBundle() = default;
    bool Index(std::string* error);
    int Find(std::string_view name, bool (*accepts)(AssetKind)) const;
    std::shared_ptr<Asset> Decode(size_t index, std::string* error);
    size_t DropUnused();

    std::string path_;
    std::string bytes_;
    std::vector<BundleEntry> entries_;
    std::unordered_multimap<std::string, size_t> byName_;  // lower-case name and stem -> entry
    std::vector<std::shared_ptr<Asset>> loaded_assets_;     // per entry
    std::vector<std::weak_ptr<Asset>> made_;                // every asset made, for Unload(true)
    std::vector<int> decoding_;                             // entries being decoded (sprite -> texture)
    bool loaded_ = false;
};

}  // namespace engine
