/*
 * Exposes the content manager to Lua: first two enums, then the loading-state and bundle records
 * that its calls hand out, then the manager class itself. Members whose C++ signature already
 * suits a script are bound by pointer, static functions are mostly wrapped with AsMember, and the
 * two calls that return an engine::Task are wrapped with Started. Lambdas take over where a
 * default argument, an output reference or an empty result needs another form in Lua. No content
 * state is kept here, since the calls work on the manager object they receive.
 */
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/ConstTable.h"
#include "host/platform/AndroidAPI.h"
#include "host/resources/ResourceManager.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

using lua::glue::AsMember;
using lua::glue::Started;
using VeltoEngine::AssetBundleData;
using VeltoEngine::ConstTable;

namespace {

// Used when a script leaves the rotation out. It equals the default argument of LoadGameObject and
// GetGameObject, so Lua and C++ callers that omit the rotation send the same value. All four parts
// are zero, so this is not the identity rotation, which has w = 1.
const glm::quat kNoRotation(0.0f, 0.0f, 0.0f, 0.0f);

}  // namespace

void RegisterResourceManagerLua(lua_State* L) {
    using RM = ResourceManager;

    // GetGameObjectTypeByPath answers with these values. Script names are written out by hand
    // beside their enumerators, so a new enumerator has no name in Lua until a line is added here.
    lua::Enum<GameObjectType>(L, "GameObjectType")
        .Value("GOT_NULL", GameObjectType::GOT_NULL)
        .Value("GOT_UI", GameObjectType::GOT_UI)
        .Value("GOT_Normal", GameObjectType::GOT_Normal)
        .Value("GOT_Effect", GameObjectType::GOT_Effect)
        .Value("GOT_SpriteList", GameObjectType::GOT_SpriteList);

    // The three SetSystemLoadingState calls take one of these as their first argument.
    lua::Enum<LoadingState>(L, "LoadingState")
        .Value("UnzipResources", LoadingState::UnzipResources)
        .Value("DownloadingConfig", LoadingState::DownloadingConfig)
        .Value("DownloadingVersionData", LoadingState::DownloadingVersionData)
        .Value("CompareVersion", LoadingState::CompareVersion)
        .Value("DownloadingFile", LoadingState::DownloadingFile)
        .Value("InitializingResource", LoadingState::InitializingResource)
        .Value("InitializingOK", LoadingState::InitializingOK);

    // Scripts get this type from SystemLoadingState, which returns it by value. Writing to a field
    // in Lua therefore changes only the script's own copy; the manager's state moves through the
    // SetSystemLoadingState calls.
    lua::Class<LoadingProfiler>(L, "LoadingProfiler")
        .Field("state", &LoadingProfiler::state)
        .Field("filename", &LoadingProfiler::filename)
        .Field("maxSize", &LoadingProfiler::maxSize)
        .Field("currentSize", &LoadingProfiler::currentSize);

    // GetAssetbundle and GetAssetBundleData hand out shared pointers to this type. A script may
    // set IsBaseDependicy but can only read _path.
    lua::Class<AssetBundleData>(L, "VeltoEngine.AssetBundleData")
        .Field("IsBaseDependicy", &AssetBundleData::IsBaseDependicy)
        .ReadOnlyField("_path", &AssetBundleData::_path)
        .Method("AddRelatedGameObjects", &AssetBundleData::AddRelatedGameObjects)
        .Method("CanBeUnload", &AssetBundleData::CanBeUnload)
        .Method("LoadAll", &AssetBundleData::LoadAll)
        .Method("Unload", &AssetBundleData::Unload);

    auto cls = lua::glue::Manager<RM>(L, "ResourceManager");
    lua::glue::Lifecycle(cls)
        // Roots and paths.
        .Property("BasePathURL", AsMember<RM>(&RM::BasePathURL))
        .Property("WriteablePath", AsMember<RM>(&RM::WriteablePath))
        // The asset name inside the bundle comes back as a second result.
        .Method("GetBundlePath",
                [](const RM&, const std::string& path) {
                    // The C++ call returns the asset name through a reference, which a script
                    // cannot pass, so a local receives it. The path goes on as given, and
                    // GetBundlePath expects it in lower case already.
                    std::string assetName;
                    // This has to run before the tuple is built, because the call is what fills
                    // assetName.
                    std::string bundle = RM::GetBundlePath(path, assetName);
                    return std::make_tuple(bundle, assetName);
                })
        .Method("IsSharedResources", &RM::IsSharedResources)
        .Method("IsFileDownloadedFromServer", &RM::IsFileDownloadedFromServer)
        .Field("IsAllFileDataDownloadFromServer", &RM::IsAllFileDataDownloadFromServer)
        .Method("IsFileExist", AsMember<RM>(&RM::IsFileExist))
        // Files: bytes and text as Lua strings, nil when nothing has them.
        .Method("GetFileData", AsMember<RM>(&RM::GetFileData))
        .Method("GetFileText",
                [](const RM&, const std::string& path, std::optional<bool> onlyInWritablePath) {
                    // A pointer to GetFileText would lose its default argument, so the lambda
                    // restores it: an omitted flag means false, and the search may go on from the
                    // writable file to the bundle and the package.
                    return RM::GetFileText(path, onlyInWritablePath.value_or(false));
                })
        .Method("GetLuaScriptFileData", &RM::GetLuaScriptFileData)
        // The global configuration and the running channel's entries in it.
        .Field("Config", &RM::Config)
        // The configuration file's bytes; false (record untouched) when they are not one.
        .Method("LoadConfig",
                [](RM& self, const std::string& bytes) {
                    // The view only borrows the script's bytes and holds for the length of this
                    // call. The second argument is the full path of the version file, folder and
                    // name joined.
                    return self.Config.LoadConfig(std::string_view(bytes),
                                                  ConstTable::VersionFilePath() + ConstTable::VersionFile);
                })
        .Method("getCurrentAndroidPlatform",
                [](const RM& self) { return self.Config.getCurrentAndroidPlatform(AndroidAPI::GetPlatform()); })
        .Method("getCurrentConfigs",
                [](const RM& self, bool isIos, const std::string& channel) {
                    return self.Config.getCurrentConfigs(isIos, channel);
                })
        // The bundle cache.
        .Method("GetAssetbundle",
                [](RM& self, const std::string& bundlePath, bool checkDependency) {
                    // On success the bundle's own record comes first and its dependencies follow,
                    // so a bundle with two dependencies gives three records when checkDependency
                    // is true.
                    auto records = self.GetAssetbundle(bundlePath, checkDependency);
                    // An empty list means the bundle or one of its dependencies did not open. It
                    // is turned into "no value" so that a script can test for failure without
                    // counting entries.
                    return records.empty() ? std::nullopt : std::optional(std::move(records));
                })
        .Method("GetAssetBundleData", &RM::GetAssetBundleData)
        .Method("LoadAllAssetsInAssetBundle", &RM::LoadAllAssetsInAssetBundle)
        .Method("UnloadAllAssetsInAssetBundle", &RM::UnloadAllAssetsInAssetBundle)
        .Method("RemoveAllUnusedAssetbundles", &RM::RemoveAllUnusedAssetbundles)
        .Method("RemoveAllUnusedAssets", &RM::RemoveAllUnusedAssets)
        .Method("MemoryCollect", &RM::MemoryCollect)
        .Field("SharedResources", &RM::SharedResources)
        .Field("CachedPrefabs", &RM::CachedPrefabs)
        // Scene objects; position and rotation may be left out (zero).
        .Method("GetGameObjectTypeByPath", AsMember<RM>(&RM::GetGameObjectTypeByPath))
        .Method("LoadGameObject",
                [](RM& self, const std::string& path, std::optional<glm::vec3> position,
                   std::optional<glm::quat> rotation) {
                    // Position and rotation are defaulted separately, so a script may give a
                    // position alone and still get kNoRotation.
                    return self.LoadGameObject(path, position.value_or(glm::vec3(0.0f)), rotation.value_or(kNoRotation));
                })
        .Method("GetGameObject",
                [](RM& self, engine::GameObject* parent, const std::string& path, bool cached,
                   std::optional<glm::vec3> position, std::optional<glm::quat> rotation) {
                    return self.GetGameObject(parent, path, cached, position.value_or(glm::vec3(0.0f)),
                                              rotation.value_or(kNoRotation));
                })
        .Static("UnloadGameObject", &RM::UnloadGameObject)
        // Pictures.
        .Method("LoadSprite", &RM::LoadSprite)
        .Method("LoadTextureSprite", &RM::LoadTextureSprite)
        .Method("LoadVideoClip", &RM::LoadVideoClip)
        .Method("LoadTextureLocal", &RM::LoadTextureLocal)
        .Method("LoadSpriteFromNet", &RM::LoadSpriteFromNet)
        .Method("LoadUIImages", &RM::LoadUIImages)
        // The start-up's loading state: reading gives a copy, assigning does nothing.
        .Property("SystemLoadingState", &RM::SystemLoadingState, [](RM&, lua::Value) {})
        .Method("SetSystemLoadingState", &RM::SetSystemLoadingState)
        .Method("SetSystemLoadingState2", &RM::SetSystemLoadingState2)
        .Method("SetSystemLoadingState3", &RM::SetSystemLoadingState3)
        .Method("LoadSystemBaseDataAysn", Started<RM>(&RM::LoadSystemBaseDataAysn))
        .Method("PreloadData", Started<RM>(&RM::PreloadData));
}
