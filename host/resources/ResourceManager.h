#pragma once
// Content access: logical content paths to ".xab" bundles (the writable
// folder first, then the package), the cache of open bundles with their
// dependencies, data and text files, Lua script bytes, scene objects made
// from templates, pictures, and the start-up's loading state.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/bundle/Asset.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"
#include "engine/core/GameObject.h"
#include "engine/core/Task.h"
#include "host/core/GloablConfig.h"
#include "host/base/StageAllSceneSingleton.h"
#include "host/resources/AssetBundleData.h"
#include "host/resources/GameObjectType.h"
#include "host/resources/LoadingProfiler.h"
#include "host/resources/ScriptAsset.h"

class ResourceManager : public VeltoEngine::StageAllSceneSingleton<ResourceManager> {
public:
    using AssetBundleData = VeltoEngine::AssetBundleData;
    using BundleRecord = std::shared_ptr<AssetBundleData>;

    ResourceManager();

    // The global configuration (downloaded by the update service).
    GloablConfig Config;

    // ---- Roots and paths ----
    static std::string PackagePath();
    static std::string DataFolder();
    // Package path + "!assets/".
    static std::string BasePathURL();
    // Data folder + "/".
    static std::string WriteablePath();
    // Bundle paths and content paths are compared in lower case (ASCII).
    static std::string ToLowerPath(std::string path);
    // The writable data folder, "/", and the name.
    static std::string getPath(const std::string& fileName);
    // Bundle relative path of a (lower-case) logical path; the asset name
    // inside the bundle goes to `assetName`.
    static std::string GetBundlePath(const std::string& path, std::string& assetName);
    bool IsSharedResources(const std::string& path) const;
    bool IsFileDownloadedFromServer(const std::string& file) const;
    bool IsAllFileDataDownloadFromServer = false;
    static bool IsFileExist(const std::string& fullPath);

    // ---- Files ----
    // The writable copy of a content file when there is one, else the text
    // asset of the bundle, else a packaged plain file; none when nothing
    // has it or the path is unsafe.
    static std::optional<std::string> GetFileData(const std::string& path);
    // As GetFileData; with onlyInWritablePath the writable file alone.
    static std::optional<std::string> GetFileText(const std::string& path, bool onlyInWritablePath = false);
    // Script bytes from the container "Scripts.asset" in "scripts.xab".
    std::optional<std::string> GetLuaScriptFileData(const std::string& path);

    void OnInit() override;
    void OnTerminate() override;

    // ---- Bundle cache ----
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& path, bool checkDependency);
    template <class T>
    std::shared_ptr<T> GetAsset(const std::string& path, bool /*cached*/ = true) {
        return LoadAsset<T>(path, true);
    }
    void LoadAssetBundleDependency();
    // The complete dependency list of a bundle, or none.
    const std::vector<std::string>* GetAssetBundleDependency(const std::string& bundlePath) const;
    // The bundle's record first, then its dependencies' records; empty for
    // none (an unsafe path, a bundle or a dependency that does not open).
    std::vector<BundleRecord> GetAssetbundle(const std::string& bundlePath, bool checkDependency);
    BundleRecord GetOrCreateAssetbundle(const std::string& bundlePath, const std::string& fullPath);
    BundleRecord GetAssetBundleData(const std::string& bundlePath) const;
    void LoadAllAssetsInAssetBundle(const std::string& bundlePath);
    void UnloadAllAssetsInAssetBundle(const std::string& bundlePath, bool clearAll);
    void RemoveAllUnusedAssetbundles();
    void RemoveAllUnusedAssets();
    void MemoryCollect();

    // ---- Scene objects ----
    static GameObjectType GetGameObjectTypeByPath(const std::string& path);
    engine::GameObject* LoadGameObject(const std::string& path, const glm::vec3& position = glm::vec3(0.0f),
                                       const glm::quat& rotation = glm::quat(0.0f, 0.0f, 0.0f, 0.0f));
    engine::GameObject* GetGameObject(engine::GameObject* parent, const std::string& path, bool cached,
                                      const glm::vec3& position = glm::vec3(0.0f),
                                      const glm::quat& rotation = glm::quat(0.0f, 0.0f, 0.0f, 0.0f));
    static void UnloadGameObject(engine::GameObject* obj);

    // ---- Pictures ----
    // Cached pictures live in this folder of the writable data folder, so a
    // picture name can never reach the manifest, the settings or a bundle.
    static constexpr const char* PictureFolder = "pictures";

    // A sprite of the UI atlas bundles by its path below the atlas folder.
    std::shared_ptr<engine::Sprite> LoadSprite(const std::string& spritePath);
    // The texture behind that sprite.
    std::shared_ptr<engine::Texture> LoadTextureSprite(const std::string& spritePath);
    std::shared_ptr<engine::VideoClip> LoadVideoClip(const std::string& path);
    // Shows a cached picture in the image when there is one.
    void LoadTextureLocal(const std::string& fileName, engine::RawImage* image);
    // Shows the cached picture, or fetches baseUrl + fileName, shows it and,
    // with autoDown, caches it. Only a 2xx reply that decodes is shown or
    // cached, and only while the image has not been given another picture.
    void LoadSpriteFromNet(const std::string& baseUrl, const std::string& fileName, engine::RawImage* image,
                           bool autoDown);
    // Fills a panel's images and button states from the UI layout table.
    void LoadUIImages(const std::string& panelName, engine::GameObject* root);
    // The cached picture decoded, or none (a bad name or bytes are logged).
    static std::shared_ptr<engine::Texture> getLocalTexture(const std::string& fileName);
    // Caches a picture as JPEG (temporary file and rename); false on failure.
    static bool writeTextureTofile(const engine::Texture& texture, const std::string& fileName);
    // Where a cached picture lives; false for a name that is not a safe
    // relative path.
    static bool PicturePath(const std::string& fileName, std::string& out);

    // ---- Loading state ----
    LoadingProfiler SystemLoadingState() const { return _SystemLoadingState; }
    // Each stores state and file, changes currentSize (+=, =, -=; saturating
    // at 0 and the 32-bit maximum), keeps the old total when maxSize is 0,
    // then broadcasts "LoadingCallBack".
    void SetSystemLoadingState(LoadingState state, const std::string& filename, uint32_t thisSize, uint32_t maxSize);
    void SetSystemLoadingState2(LoadingState state, const std::string& filename, uint32_t thisSize,
                                uint32_t maxSize);
    void SetSystemLoadingState3(LoadingState state, const std::string& filename, uint32_t thisSize,
                                uint32_t maxSize);
    engine::Task LoadSystemBaseDataAysn();
    engine::Task PreloadData();
    // Starts the Lua host during the preload, after the layout table and
    // the common configuration (the script host installs it).
    std::function<void()> StartScriptHost;

    // ---- Fields ----
    BundleRecord _TempAssetbundle;
    std::map<std::string, std::vector<std::string>> _DependencyABManifest;
    std::shared_ptr<ScriptAsset> _ScriptList;
    std::map<std::string, BundleRecord> _SystemBundles;
    std::vector<std::string> CachedPrefabs;
    std::vector<std::string> SharedResources;

private:
    engine::Task FetchPicture(std::string url, std::string fileName, engine::Ref<engine::RawImage> image,
                              bool autoDown, uint64_t token);
    // One request token per image: a newer picture for the same image makes
    // an older reply stale.
    uint64_t NextPictureToken(engine::RawImage* image);
    bool IsCurrentPictureToken(engine::RawImage* image, uint64_t token) const;
    struct PictureToken {
        engine::Ref<engine::RawImage> image;
        uint64_t token = 0;
    };
    std::map<const engine::RawImage*, PictureToken> _pictureTokens;
    uint64_t _lastPictureToken = 0;

    void Store(LoadingState state, const std::string& filename, uint32_t maxSize);
    LoadingProfiler _SystemLoadingState;
    bool _DataLoaded = false;
    bool _DataLoading = false;
};

template <class T>
std::shared_ptr<T> ResourceManager::LoadAsset(const std::string& logicalPath, bool checkDependency) {
    const std::string path = ToLowerPath(logicalPath);
    std::string name;
    const std::string bundle = GetBundlePath(path, name);
    VeltoEngine::DebugInfo::Log("assetbundlePath:" + bundle + " filePathInBundle:" + name +
                                    " CurrentBundleCount:" + std::to_string(_SystemBundles.size()),
                                VeltoEngine::LogLevel::Normal);
    auto records = GetAssetbundle(bundle, checkDependency);
    if (records.empty()) return nullptr;
    auto asset = records.front()->LoadAsset<T>(name);
    if (asset && !asset->IsDestroyed()) {
        _TempAssetbundle = records.front();
        return asset;
    }
    VeltoEngine::DebugInfo::Log("can not load asset from assetbundle " + name, VeltoEngine::LogLevel::Error);
    return nullptr;
}
