#pragma once
// One open bundle file in the resource manager's cache: the engine bundle,
// the assets already loaded from it by name, and the scene objects made from
// its templates (while any lives, the bundle is in use).
//
// Records are shared (std::shared_ptr): one that Lua or a caller still holds
// after it left the cache stays a valid, closed record.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/bundle/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "host/base/DebugInfo.h"

namespace VeltoEngine {

class AssetBundleData {
public:
    // Opens the bundle at once; a failed open leaves AssetbundleFile none.
    explicit AssetBundleData(const std::string& path);

    bool IsBaseDependicy = false;
    std::shared_ptr<engine::AssetBundle> AssetbundleFile;
    // Assets by name; none after Unload.
    std::optional<std::map<std::string, std::shared_ptr<engine::Asset>>> AssetbundleContents;
    std::string _path;
    // Scene objects made from this bundle's templates; none until the first.
    std::optional<std::vector<engine::Ref<engine::GameObject>>> _GameObjects;

    // Remembers an object; dead entries are dropped as new ones come.
    void AddRelatedGameObjects(engine::GameObject* obj);
    // True once something was made from the bundle and all of it is dead.
    bool CanBeUnload();
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& name);
    // Loads every asset into the contents map (names lower-cased).
    void LoadAll();
    void Unload(bool clearAll);

    // The file changed since it was opened (another size or time stamp), so
    // this record no longer shows what is on disk.
    bool IsStale() const;

private:
    std::shared_ptr<engine::Asset> LoadUntyped(const std::string& name, bool (*accepts)(engine::AssetKind));
    static bool Alive(const std::shared_ptr<engine::Asset>& a) { return a && !a->IsDestroyed(); }
    bool hasStamp_ = false;
    uint64_t size_ = 0;
    int64_t mtime_ = 0;
};

template <class T>
std::shared_ptr<T> AssetBundleData::LoadAsset(const std::string& name) {
    if (AssetbundleContents) {
        if (auto it = AssetbundleContents->find(name); it != AssetbundleContents->end()) {
            if (Alive(it->second)) {
                auto typed = std::dynamic_pointer_cast<T>(it->second);
                if (!typed) DebugInfo::Log("1 Invalid AssetBundleFile in path " + name, LogLevel::Error);
                return typed;
            }
            AssetbundleContents->erase(it);
        }
    }
    return std::dynamic_pointer_cast<T>(LoadUntyped(name, &T::Accepts));
}

}  // namespace VeltoEngine
