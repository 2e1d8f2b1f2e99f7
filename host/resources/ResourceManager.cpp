/*
 * Finds content by path and hands it out as file data, scripts, assets, scene objects or pictures.
 * GetBundlePath turns a content path into a bundle and an asset name; GetAssetbundle opens a
 * bundle after its dependencies and keeps the record in _SystemBundles until an unload or a newer
 * file removes it. A file in the writable folder wins over the packaged one, which is how
 * downloaded content replaces what was shipped. LoadSystemBaseDataAysn runs the start-up in a
 * fixed order: dependency map, shared bundles, cached prefabs, tables, UI, scripts. Picture
 * downloads carry a token, so a late reply cannot overwrite a newer choice.
 */
#include "host/resources/ResourceManager.h"

#include <algorithm>

#include "engine/animation/Animation.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleManifest.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/bundle/ImageCodec.h"
#include "engine/bundle/ObjectTemplate.h"
#include "engine/bundle/TemplateRef.h"
#include "engine/core/Engine.h"
#include "engine/files/AtomicFile.h"
#include "engine/files/Files.h"
#include "engine/files/SafePath.h"
#include "engine/files/Storage.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/Platform.h"
#include "engine/render/Shader.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "host/core/ConstTable.h"
#include "host/base/Messenger.h"
#include "host/net/HelperTool.h"
#include "host/platform/CommonConfig.h"
#include "host/resources/MemoryDataManager.h"
#include "host/input/TouchDispatcher.h"
#include "host/resources/SceneComponentTypes.h"
#include "host/resources/UiComponentTypes.h"
#include "host/scenes/ScenesManager.h"
#include "host/scenes/UIManager.h"
#include "host/update/DownloadService.h"

using VeltoEngine::ConstTable;
using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

namespace {

// A string shorter than the prefix compares unequal rather than throwing, and an empty prefix
// matches everything.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// dir(p) + extension; a bare name (no "/") maps to the extension alone.
std::string FolderBundle(const std::string& path) {
    // "prefabs/hero/a.prefab" gives "prefabs/hero" plus the extension, so files directly in one
    // folder share one bundle.
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash)) + ConstTable::PackExtension;
}

}  // namespace

ResourceManager::ResourceManager()
    : SharedResources{"uilayout.xab", "data/config.xab", "common/shaders.xab", "common/fonts.xab"} {
    ScriptAsset::RegisterType();
    RegisterUiComponentTypes();
    RegisterSceneComponentTypes();
    engine::RegisterAnimationComponentType();
}

// ---- Roots and paths ----

std::string ResourceManager::PackagePath() { return engine::Storage::PackagePath(); }
std::string ResourceManager::DataFolder() { return engine::Storage::DataFolder(); }
// With an empty package path this still yields "!assets/", so GetFileData tests PackagePath before
// it uses the result.
std::string ResourceManager::BasePathURL() { return engine::Storage::PackagePath() + "!assets/"; }
std::string ResourceManager::WriteablePath() { return engine::Storage::DataFolder() + "/"; }
std::string ResourceManager::ToLowerPath(std::string path) {
    // std::tolower is undefined for negative values other than EOF, and a plain char above 127 may
    // be negative; hence the cast to unsigned char first.
    for (auto& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return path;
}

std::string ResourceManager::getPath(const std::string& fileName) { return DataFolder() + "/" + fileName; }

// Expects a lowered path, since the literal prefixes are matched by exact case. The first matching
// prefix decides, and a path that matches none is treated like a prefab: its folder is the bundle.
std::string ResourceManager::GetBundlePath(const std::string& path, std::string& assetName) {
    const std::string& prefix = ConstTable::AssetBundleNamePrefix;
    // Whatever follows the folder is dropped: every script path leads to the one container asset,
    // and GetLuaScriptFileData picks the script inside it by name.
    if (StartsWith(path, ConstTable::LuaFolder)) {
        assetName = ConstTable::LuaFolder + ConstTable::AssetExtension;
        return ConstTable::LuaFolder + ConstTable::PackExtension;
    }
    for (const std::string& folder : {ConstTable::DataFolder, ConstTable::UIAtlasFolder, std::string("sounds"),
                                      std::string("mp3")}) {
        if (StartsWith(path, folder)) {
            assetName = prefix + path;
            return FolderBundle(path);
        }
    }
    if (StartsWith(path, "dependency")) {
        assetName = "assetbundlemanifest";
        return FolderBundle(path);
    }
    if (StartsWith(path, "prefabs")) {
        assetName = prefix + path;
        return FolderBundle(path);
    }
    if (StartsWith(path, "2d/gui")) {
        // All panels live in one bundle, whatever their subfolder. For "2d/gui/bag/main.prefab"
        // the first six characters go and "/bag/main.prefab" is appended to the layout folder's
        // name.
        assetName = prefix + ConstTable::UILayoutFolder + path.substr(6);
        return ConstTable::UILayoutFolder + ConstTable::PackExtension;
    }
    assetName = prefix + path;
    return FolderBundle(path);
}

// Looks for the names anywhere in the path, so full paths match as well, and a folder such as
// "ui/common/" counts as shared. RemoveAllUnusedAssetbundles relies on this to leave such bundles
// open.
bool ResourceManager::IsSharedResources(const std::string& anyPath) const {
    const std::string path = ToLowerPath(anyPath);
    if (path.find("common/") != std::string::npos) return true;
    for (auto& s : SharedResources)
        if (path.find(ToLowerPath(s)) != std::string::npos) return true;
    return false;
}

bool ResourceManager::IsFileDownloadedFromServer(const std::string& file) const {
    if (IsAllFileDataDownloadFromServer) return true;
    if (auto* ds = DownloadService::Instance()) return ds->IsFileDownloadedFromServer(file);
    return false;
}

bool ResourceManager::IsFileExist(const std::string& fullPath) { return engine::FileExists(fullPath); }

// ---- Files ----

std::optional<std::string> ResourceManager::GetFileData(const std::string& path) {
    // Checked before the path is joined to any folder, so a refused path leads to no file read and
    // no bundle lookup.
    if (!engine::IsSafeRelativePath(path)) {
        DebugInfo::Log("GetFileData: unsafe path \"" + path + "\"", LogLevel::Error);
        return std::nullopt;
    }
    std::string text;
    const std::string writable = WriteablePath() + path;
    // The writable folder comes first, then the bundles, then a plain packaged file. A writable
    // file that exists but cannot be read does not end the search; the next source is tried.
    if (engine::FileExists(writable) && engine::ReadAllText(writable, text)) return text;
    if (auto* rm = Instance())
        if (auto asset = rm->LoadAsset<engine::TextAsset>(path, true)) return asset->bytes();
    // A plain file in the package (content built without bundles).
    if (!PackagePath().empty()) {
        const std::string packaged = BasePathURL() + path;
        if (engine::FileExists(packaged) && engine::ReadAllText(packaged, text)) return text;
    }
    return std::nullopt;
}

// The strict form reads the writable folder alone and logs a missing file as an error, while
// GetFileData returns nothing without a log line when no source has it.
std::optional<std::string> ResourceManager::GetFileText(const std::string& path, bool onlyInWritablePath) {
    if (!onlyInWritablePath) return GetFileData(path);
    if (!engine::IsSafeRelativePath(path)) {
        DebugInfo::Log("GetFileText: unsafe path \"" + path + "\"", LogLevel::Error);
        return std::nullopt;
    }
    std::string text, error;
    if (!engine::ReadAllText(WriteablePath() + path, text, &error)) {
        DebugInfo::Log("GetFileText: " + error, LogLevel::Error);
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> ResourceManager::GetLuaScriptFileData(const std::string& scriptPath) {
    // The container is kept between calls. An unload that takes assets along, like the one for the
    // Lua bundle at the end of start-up, can destroy it; the next request then loads and sorts it
    // again.
    if (!_ScriptList || _ScriptList->IsDestroyed()) {
        _ScriptList = LoadAsset<ScriptAsset>("Scripts.asset", true);
        if (!_ScriptList) {
            DebugInfo::Log("the Lua script container " + ConstTable::LuaFolder + ConstTable::AssetExtension + " in " +
                               ConstTable::LuaFolder + ConstTable::PackExtension + " is missing",
                           LogLevel::Error);
            return std::nullopt;
        }
        _ScriptList->Sort();
    }
    std::string path = scriptPath;
    // "ui/bag.lua" becomes "Lua/ui/bag.lua", while a name that already starts with "Lua/" is left
    // alone. The case matters: "lua/x" would become "Lua/lua/x".
    if (!StartsWith(path, "Lua/")) path = "Lua/" + path;
    return _ScriptList->GetScript(path);
}

void ResourceManager::OnInit() {
    DebugInfo::Log("Base Path:" + BasePathURL(), LogLevel::Normal);
    DebugInfo::Log("Writeable Path: " + WriteablePath(), LogLevel::Normal);
    // Assets named by template fields come through here.
    engine::SetTemplateAssetLoader([](const std::string& path) -> std::shared_ptr<engine::Asset> {
        // The instance is looked up on each call instead of being captured, so a call made when
        // there is none gives null rather than using a dead pointer.
        auto* self = Instance();
        return self ? self->LoadAsset<engine::Asset>(path, true) : nullptr;
    });
    // Shaders named by content path ("Common/Shaders/X.shader") come from
    // their asset's source; names ("Custom/X") only from those registered.
    engine::Shader::SetLoader([](const std::string& path) -> std::shared_ptr<engine::Shader> {
        auto* self = Instance();
        // The extension is compared in lower case, so "X.Shader" passes too. A bare name like
        // "Custom/X" returns here without searching for an asset.
        if (!self || ToLowerPath(path).ends_with(".shader") == false) return nullptr;
        auto asset = self->LoadAsset<engine::ShaderAsset>(path, true);
        if (!asset) return nullptr;
        std::string why;
        auto shader = engine::Shader::Parse(asset->source(), path, &why);
        if (!shader) DebugInfo::Log("Shader " + why, LogLevel::Error);
        return shader;
    });
}

void ResourceManager::OnTerminate() {
    // The loaders go first, so no template field or shader can ask for an asset while the bundles
    // are being closed.
    engine::SetTemplateAssetLoader(nullptr);
    engine::Shader::SetLoader(nullptr);
    for (auto& [key, record] : _SystemBundles) record->Unload(true);
    _SystemBundles.clear();
    _TempAssetbundle.reset();
    _ScriptList.reset();
}

// ---- Bundle cache ----

void ResourceManager::LoadAssetBundleDependency() {
    auto manifest = LoadAsset<engine::BundleManifest>("dependency/AssetBundleManifest", false);
    if (!manifest) return;
    // Built aside and moved in whole: a missing manifest leaves the old map untouched. Names are
    // lowered on both sides because lookups use lowered paths; two bundle names that differ by
    // case alone end up as one entry, the later one.
    std::map<std::string, std::vector<std::string>> map;
    for (auto& [bundle, deps] : manifest->bundles()) map[ToLowerPath(bundle)] = deps;
    for (auto& [bundle, deps] : map)
        for (auto& d : deps) d = ToLowerPath(d);
    _DependencyABManifest = std::move(map);
}

// Null means the bundle is not listed, which differs from an empty list. The pointer leads into
// the map and must not be kept across a call to LoadAssetBundleDependency, which replaces it.
const std::vector<std::string>* ResourceManager::GetAssetBundleDependency(const std::string& bundlePath) const {
    auto it = _DependencyABManifest.find(ToLowerPath(bundlePath));
    return it == _DependencyABManifest.end() ? nullptr : &it->second;
}

// The requested bundle comes first and its dependencies follow. The result is empty for an empty
// or unsafe path or a dependency that does not open. If the bundle itself does not open, its
// record is still in front with no AssetbundleFile, so callers have to test that.
std::vector<ResourceManager::BundleRecord> ResourceManager::GetAssetbundle(const std::string& bundlePath,
                                                                           bool checkDependency) {
    const std::string r = ToLowerPath(bundlePath);
    if (r.empty()) return {};
    if (!engine::IsSafeRelativePath(r)) {
        DebugInfo::Log("unsafe bundle path \"" + bundlePath + "\"", LogLevel::Error);
        return {};
    }
    // Dependencies open first, so the bundle's assets find them open.
    std::vector<BundleRecord> deps;
    if (checkDependency) {
        if (const auto* list = GetAssetBundleDependency(r)) {
            const std::vector<std::string> copy = *list;  // a reload of the map must not cut the walk
            for (auto& d : copy) {
                if (d == r) continue;
                // False stops the walk at one level: dependencies of a dependency are not
                // followed, so two bundles that name each other cannot recurse without end.
                auto got = GetAssetbundle(d, false);
                if (got.empty() || !got.front()->AssetbundleFile) {
                    DebugInfo::Log("bundle " + r + " is missing its dependency " + d, LogLevel::Error);
                    return {};
                }
                got.front()->IsBaseDependicy = true;
                deps.push_back(got.front());
            }
        }
    }
    const std::string writable = WriteablePath() + r;
    // Decided anew on each request. Once a download lands in the writable folder the full path
    // changes, and GetOrCreateAssetbundle takes that difference as the sign to reopen the bundle.
    const std::string full = engine::FileExists(writable) ? writable : BasePathURL() + r;
    std::vector<BundleRecord> out{GetOrCreateAssetbundle(r, full)};
    out.insert(out.end(), deps.begin(), deps.end());
    return out;
}

ResourceManager::BundleRecord ResourceManager::GetOrCreateAssetbundle(const std::string& bundlePath,
                                                                      const std::string& fullPath) {
    const std::string r = ToLowerPath(bundlePath);
    if (auto it = _SystemBundles.find(r); it != _SystemBundles.end()) {
        // A cached record is used again only if it was opened from the same file and that file has
        // not changed since.
        if (it->second->_path == fullPath && !it->second->IsStale()) return it->second;
        // A downloaded file now backs this bundle: drop the stale record so
        // the new content is what loads. Loaded assets stay with their holders.
        DebugInfo::Log("bundle " + r + " changed on disk, reopening from " + fullPath, LogLevel::Normal);
        it->second->Unload(false);
        // The old entry is gone before the new file is tried. If that one does not open, the
        // bundle has no entry at all instead of falling back to the old content.
        _SystemBundles.erase(it);
    }
    auto record = std::make_shared<AssetBundleData>(fullPath);
    // A bundle that did not open is not kept: the next request tries again.
    if (record->AssetbundleFile) _SystemBundles[r] = record;
    return record;
}

ResourceManager::BundleRecord ResourceManager::GetAssetBundleData(const std::string& bundlePath) const {
    auto it = _SystemBundles.find(ToLowerPath(bundlePath));
    return it == _SystemBundles.end() ? nullptr : it->second;
}

void ResourceManager::LoadAllAssetsInAssetBundle(const std::string& bundlePath) {
    auto records = GetAssetbundle(ToLowerPath(bundlePath), true);
    // The dependencies are opened by the request above, but LoadAll runs on the bundle itself
    // alone.
    if (!records.empty()) records.front()->LoadAll();
}

// Closes the bundle without asking whether it is in use or another one depends on it;
// RemoveAllUnusedAssetbundles does ask. A bundle that is not open is ignored.
void ResourceManager::UnloadAllAssetsInAssetBundle(const std::string& bundlePath, bool clearAll) {
    const std::string r = ToLowerPath(bundlePath);
    if (auto it = _SystemBundles.find(r); it != _SystemBundles.end()) {
        it->second->Unload(clearAll);
        _SystemBundles.erase(it);
    }
}

void ResourceManager::RemoveAllUnusedAssetbundles() {
    // Keys are collected first, because erasing from the map while walking it would invalidate the
    // iterator, and because the next step may still take some off the list.
    std::vector<std::string> unused;
    for (auto& [key, record] : _SystemBundles)
        if (!IsSharedResources(key) && record->CanBeUnload()) unused.push_back(key);
    // A bundle that stays keeps its dependencies.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto& [key, record] : _SystemBundles) {
            if (std::find(unused.begin(), unused.end(), key) != unused.end()) continue;
            if (const auto* deps = GetAssetBundleDependency(key))
                for (auto& d : *deps)
                    if (auto it = std::find(unused.begin(), unused.end(), d); it != unused.end()) {
                        unused.erase(it);
                        changed = true;
                    }
        }
    }
    for (auto& key : unused) {
        if (auto it = _SystemBundles.find(key); it != _SystemBundles.end()) {
            it->second->Unload(false);
            _SystemBundles.erase(it);
        }
    }
    // The pass counts as touch activity for what times the last touch.
    if (TouchDispatcher* d = TouchDispatcher::Instance())
        d->SetLastTouchEventTime(engine::Engine::HasCurrent() ? float(engine::Time().fixedTime) : 0.0f);
}

void ResourceManager::RemoveAllUnusedAssets() {
    // Holders go before what they hold: scenes and idle pooled objects first, so that their
    // bundles can count as unused, and leftover assets last. In another order, part of the memory
    // would wait for the next call.
    if (auto* scenes = ScenesManager::Instance()) scenes->RemoveUnuseScenes();
    if (auto* pools = MemoryDataManager::Instance()) pools->RemoveAllUnUsedGameObjects(true);
    RemoveAllUnusedAssetbundles();
    MemoryCollect();
}

void ResourceManager::MemoryCollect() { engine::AssetBundle::UnloadUnusedAssets(); }

// ---- Scene objects ----

GameObjectType ResourceManager::GetGameObjectTypeByPath(const std::string& path) {
    // The order decides: "2D/Gui/Effects/Glow.prefab" fits two kinds and counts as an effect. Case
    // matters as well, so pass the path as written; after ToLowerPath neither "Effects/" nor
    // "2D/Gui/" would match.
    if (path.find("Effects/") != std::string::npos || path.find("Effects_") != std::string::npos)
        return GameObjectType::GOT_Effect;
    if (path.find(ConstTable::UIAtlasFolder) != std::string::npos) return GameObjectType::GOT_SpriteList;
    if (path.find("2D/Gui/") == std::string::npos) return GameObjectType::GOT_Normal;
    return GameObjectType::GOT_UI;
}

engine::GameObject* ResourceManager::LoadGameObject(const std::string& path, const glm::vec3& position,
                                                    const glm::quat& rotation) {
    // Cleared so that a record left by an earlier load is not taken for the bundle that served
    // this one.
    _TempAssetbundle.reset();
    engine::GameObject* obj = nullptr;
    BundleRecord served;
    if (auto tpl = LoadAsset<engine::GameObjectTemplate>(path, true)) {
        // Taken before instantiating: fields that load sprites move _TempAssetbundle on.
        served = _TempAssetbundle;
        obj = tpl->Instantiate(engine::CurrentWorld());
    }
    if (obj) {
        const std::string& name = obj->name();
        // The suffix is seven characters long, so "Hero(Clone)" becomes "Hero".
        if (name.find("(Clone)") != std::string::npos && name.size() >= 7) obj->SetName(name.substr(0, name.size() - 7));
        if (served) served->AddRelatedGameObjects(obj);
    }
    // For panels and start-up objects the position and rotation arguments are ignored: the object
    // keeps what its template says.
    if (StartsWith(path, "2D/Gui") || StartsWith(path, "Initialize")) {
        if (!obj) {
            DebugInfo::Log("GameObject can not find " + path, LogLevel::Error);
            return nullptr;
        }
        if (auto* scaler = obj->GetComponent<engine::CanvasScaler>()) {
            const auto* platform = engine::Platform::Current();
            const float w = platform ? static_cast<float>(platform->width()) : 1136.0f;
            const float h = platform ? static_cast<float>(platform->height()) : 640.0f;
            // Short side over long side, so orientation does not matter. A 1024 by 768 screen
            // gives 0.75 and takes the 1024 by 768 reference; 1920 by 1080 gives 0.5625 and takes
            // 1136 by 640, as does a run without a platform.
            const float ratio = std::min(w, h) / std::max(w, h);
            scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
            scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
            scaler->matchWidthOrHeight = 1.0f;
            scaler->referenceResolution = ratio > 0.74f && ratio < 0.76f ? glm::vec2(1024, 768) : glm::vec2(1136, 640);
        }
        return obj;
    }
    if (obj) {
        // Zero position and no rotation stand for "not given" and leave the template's own
        // placement in force.
        if (!IsZeroPosition(position)) obj->transform()->SetPosition(position);
        if (!IsNoRotation(rotation)) obj->transform()->SetRotation(rotation);
    }
    return obj;
}

engine::GameObject* ResourceManager::GetGameObject(engine::GameObject* parent, const std::string& path, bool cached,
                                                   const glm::vec3& position, const glm::quat& rotation) {
    engine::GameObject* obj = nullptr;
    if (path.empty()) {
        // An empty path is a request for a bare object, not an error. Position and rotation reach
        // it only through the parent step below.
        obj = engine::CurrentWorld().CreateObject("New Game Object");
    } else if (cached) {
        if (auto* pools = MemoryDataManager::Instance())
            obj = pools->LoadGameObject(path, position, rotation, GameObjectType::GOT_NULL);
        else
            DebugInfo::Log("GetGameObject: no object pools for " + path, LogLevel::Error);
    } else {
        obj = LoadGameObject(path, position, rotation);
    }
    // A shared sprite-list template stays where its pool keeps it.
    auto* pools = MemoryDataManager::Instance();
    if (obj && parent && !(pools && pools->IsSharedTemplate(obj)))
        HelperTool::ChangeParentAtOrigin(obj, parent, position, rotation);
    return obj;
}

void ResourceManager::UnloadGameObject(engine::GameObject* obj) {
    if (!obj || obj->IsDestroyed()) return;
    // The pools get the first say. When they decline, pooled objects inside have already been
    // returned or detached, so destroying the root does not take those returned along.
    if (auto* pools = MemoryDataManager::Instance(); pools && pools->UnloadGameObject(obj)) return;
    obj->SetActive(false);
    obj->world()->Destroy(obj);
}

// ---- Pictures ----

std::shared_ptr<engine::Sprite> ResourceManager::LoadSprite(const std::string& spritePath) {
    auto asset = LoadAsset<engine::SpriteAsset>(ConstTable::UIAtlasFolder + "/" + spritePath, true);
    return asset ? asset->sprite() : nullptr;
}

std::shared_ptr<engine::Texture> ResourceManager::LoadTextureSprite(const std::string& spritePath) {
    auto sprite = LoadSprite(spritePath);
    return sprite ? sprite->texture : nullptr;
}

std::shared_ptr<engine::VideoClip> ResourceManager::LoadVideoClip(const std::string& path) {
    return LoadAsset<engine::VideoClip>(path, true);
}

// The one place where a picture name becomes a path, for reading and writing alike. When it
// returns false, the output is left as it was.
bool ResourceManager::PicturePath(const std::string& fileName, std::string& out) {
    if (!engine::IsSafeRelativePath(fileName)) return false;
    out = DataFolder() + "/" + PictureFolder + "/" + fileName;
    return true;
}

std::shared_ptr<engine::Texture> ResourceManager::getLocalTexture(const std::string& fileName) {
    std::string path;
    if (!PicturePath(fileName, path)) {
        DebugInfo::Log("unsafe picture name \"" + fileName + "\"", LogLevel::Error);
        return nullptr;
    }
    // A picture not cached yet is an ordinary case and gives null without a log line; a file that
    // is there but cannot be read or decoded is logged.
    if (!engine::FileExists(path)) return nullptr;
    std::vector<uint8_t> bytes;
    std::string error;
    engine::Bitmap image;
    if (!engine::ReadAllBytes(path, bytes, &error) ||
        !engine::DecodeImage(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), image, &error)) {
        DebugInfo::Log("cached picture " + fileName + " unusable: " + error, LogLevel::Error);
        return nullptr;
    }
    return engine::TextureFromBitmap(image, fileName);
}

bool ResourceManager::writeTextureTofile(const engine::Texture& texture, const std::string& fileName) {
    std::string path, jpeg, error;
    if (!PicturePath(fileName, path)) {
        DebugInfo::Log("unsafe picture name \"" + fileName + "\"", LogLevel::Error);
        return false;
    }
    // Stored as JPEG at quality 75 whatever format it arrived in, so the cached copy is not
    // identical to the download. The atomic write keeps getLocalTexture from finding a
    // half-written file.
    if (!engine::EncodeJpeg(engine::BitmapFromTexture(texture), jpeg, 75, &error) ||
        !engine::WriteFileAtomic(path, std::string_view(jpeg), &error)) {
        DebugInfo::Log("cannot cache picture " + fileName + ": " + error, LogLevel::Error);
        return false;
    }
    return true;
}

uint64_t ResourceManager::NextPictureToken(engine::RawImage* image) {
    // Entries of destroyed images are swept out once more than 64 have gathered, so the map does
    // not grow with every image ever shown.
    if (_pictureTokens.size() > 64)
        std::erase_if(_pictureTokens, [](auto& entry) { return !entry.second.image; });
    const uint64_t token = ++_lastPictureToken;
    _pictureTokens[image] = {image->RefAs<engine::RawImage>(), token};
    return token;
}

bool ResourceManager::IsCurrentPictureToken(engine::RawImage* image, uint64_t token) const {
    auto it = _pictureTokens.find(image);
    // The address alone is not enough: a new image may be created where a destroyed one was. The
    // stored reference must still lead to this very object.
    return it != _pictureTokens.end() && it->second.image.get() == image && it->second.token == token;
}

void ResourceManager::LoadTextureLocal(const std::string& fileName, engine::RawImage* image) {
    if (!image || image->IsDestroyed()) return;
    NextPictureToken(image);  // supersedes a download still on its way
    if (auto texture = getLocalTexture(fileName)) image->SetTexture(std::move(texture));
}

void ResourceManager::LoadSpriteFromNet(const std::string& baseUrl, const std::string& fileName,
                                        engine::RawImage* image, bool autoDown) {
    if (!image || image->IsDestroyed()) return;
    std::string path;
    if (!PicturePath(fileName, path)) {
        DebugInfo::Log("unsafe picture name \"" + fileName + "\"", LogLevel::Error);
        return;
    }
    // Taken before the task starts, so the order of requests decides and not the order of replies.
    // If two requests for one image hold tokens 7 and 8 and the reply to 7 comes last, it finds 8
    // and is dropped.
    const uint64_t token = NextPictureToken(image);
    // The name is appended to the base as it is, so the base has to end with its own separator.
    // The image travels as a reference that can be tested later, because it may be destroyed
    // during the download.
    StartTask(FetchPicture(baseUrl + fileName, fileName, image->RefAs<engine::RawImage>(), autoDown, token));
}

// Strings are taken by value because the coroutine outlives the call that started it; references
// to the caller's strings would dangle after the first wait.
engine::Task ResourceManager::FetchPicture(std::string url, std::string fileName, engine::Ref<engine::RawImage> image,
                                           bool autoDown, uint64_t token) {
    // A usable cached file ends the fetch here, and the server is not asked.
    if (auto texture = getLocalTexture(fileName)) {
        if (auto* img = image.get()) img->SetTexture(std::move(texture));
        co_return;
    }
    // By id, so the request does not keep the old texture alive.
    auto textureId = [](engine::RawImage* i) { return i && i->texture() ? i->texture()->id() : 0; };
    const uint64_t before = textureId(image.get());
    engine::HttpResponse reply = co_await engine::Http().Get(url);
    engine::RawImage* img = image.get();
    // Gone, or given another picture since: this reply is stale.
    if (!img || !IsCurrentPictureToken(img, token) || textureId(img) != before) co_return;
    if (!reply.Ok()) {
        DebugInfo::Log("picture " + url + " not fetched: " +
                           (reply.error.empty() ? "status " + std::to_string(reply.status) : reply.error),
                       LogLevel::Error);
        co_return;
    }
    engine::Bitmap decoded;
    std::string error;
    if (!engine::DecodeImage(std::string_view(reinterpret_cast<const char*>(reply.body.data()), reply.body.size()),
                             decoded, &error)) {
        DebugInfo::Log("picture " + url + " does not decode: " + error, LogLevel::Error);
        co_return;
    }
    auto texture = engine::TextureFromBitmap(decoded, fileName);
    if (!texture) co_return;
    img->SetTexture(texture);
    // Done after the picture is shown, and the result is ignored: a failed write is logged, and
    // the next request simply downloads again.
    if (autoDown) writeTextureTofile(*texture, fileName);
    RemoveAllUnusedAssetbundles();
}

void ResourceManager::LoadUIImages(const std::string& panelName, engine::GameObject* root) {
    auto* ui = UIManager::Instance();
    if (!ui || !root) return;
    const auto* config = ui->GetUIConfig(panelName);
    if (!config) return;
    for (auto& [nodePath, node] : *config) {
        // An empty node path means the panel's root. Nodes the panel does not have are skipped, so
        // the configuration may name more than is there.
        engine::GameObject* target = nodePath.empty() ? root : root->Find(nodePath);
        if (!target) continue;
        if (!node.imgPath.empty())
            if (auto* image = target->GetComponent<engine::Image>(); image && !image->sprite())
                image->SetSprite(LoadSprite(node.imgPath));
        // Without this skip, a node that names just an image would have its button's state sprites
        // wiped by the empty state below.
        if (node.disabledSprite.empty() && node.highlightedSprite.empty() && node.pressedSprite.empty()) continue;
        auto* button = target->GetComponent<engine::Button>();
        if (!button) continue;
        // Starts empty and replaces the button's state as a whole, so a node that names only a
        // pressed sprite clears the other two.
        engine::SpriteState state;
        if (!node.disabledSprite.empty()) state.disabledSprite = LoadSprite(node.disabledSprite);
        if (!node.highlightedSprite.empty()) state.highlightedSprite = LoadSprite(node.highlightedSprite);
        if (!node.pressedSprite.empty()) state.pressedSprite = LoadSprite(node.pressedSprite);
        button->spriteState = state;
    }
}

// ---- Loading state ----

// State and file first, then (after the caller's size change) the total,
// which a 0 leaves as it was.
void ResourceManager::Store(LoadingState state, const std::string& filename, uint32_t maxSize) {
    _SystemLoadingState.state = state;
    _SystemLoadingState.filename = filename;
    if (maxSize != 0) _SystemLoadingState.maxSize = maxSize;
}

void ResourceManager::SetSystemLoadingState(LoadingState state, const std::string& filename, uint32_t thisSize,
                                            uint32_t maxSize) {
    // Saturating: a count past the 32-bit range would wrap to a small one.
    const uint32_t current = _SystemLoadingState.currentSize;
    // With 4294967000 counted, 295 still fit; adding 500 therefore gives the maximum and not 204.
    _SystemLoadingState.currentSize = thisSize > UINT32_MAX - current ? UINT32_MAX : current + thisSize;
    Store(state, filename, maxSize);
    // Sent after the values are stored, so listeners that read the state see the new ones.
    VeltoEngine::Messenger::Broadcast("LoadingCallBack");
}

void ResourceManager::SetSystemLoadingState2(LoadingState state, const std::string& filename, uint32_t thisSize,
                                             uint32_t maxSize) {
    // Sets the count outright where the first variant adds to it; the start-up steps use this to
    // report a position out of 20.
    _SystemLoadingState.currentSize = thisSize;
    Store(state, filename, maxSize);
    VeltoEngine::Messenger::Broadcast("LoadingCallBack");
}

void ResourceManager::SetSystemLoadingState3(LoadingState state, const std::string& filename, uint32_t thisSize,
                                             uint32_t maxSize) {
    const uint32_t current = _SystemLoadingState.currentSize;
    // Takes an amount back and stops at zero: 30 less 50 gives 0, where unsigned arithmetic would
    // wrap to a huge count.
    _SystemLoadingState.currentSize = thisSize > current ? 0 : current - thisSize;
    Store(state, filename, maxSize);
    VeltoEngine::Messenger::Broadcast("LoadingCallBack");
}

engine::Task ResourceManager::PreloadData() {
    // Copied because the loop is suspended between entries, and a change to the member meanwhile
    // would invalidate the iteration. The same holds for the prefabs below.
    const std::vector<std::string> shared = SharedResources;
    for (auto& entry : shared) {
        LoadAllAssetsInAssetBundle(entry);
        // One bundle per frame, so the loading screen can keep drawing between them.
        co_await engine::NextFrame{};
    }
    SetSystemLoadingState2(LoadingState::InitializingResource, "", 1, 20);
    const std::vector<std::string> prefabs = CachedPrefabs;
    for (auto& entry : prefabs) {
        if (auto* pools = MemoryDataManager::Instance()) pools->CacheGameObject(entry);
        co_await engine::NextFrame{};
    }
    SetSystemLoadingState2(LoadingState::InitializingResource, "", 2, 20);
}

engine::Task ResourceManager::LoadSystemBaseDataAysn() {
    // Done already, or running: a second start only waits a frame.
    if (_DataLoaded || _DataLoading) {
        co_await engine::NextFrame{};
        co_return;
    }
    // Cleared however the preload ends, so a failed one can be run again.
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(_DataLoading);
    DebugInfo::Log("InitializingResource", LogLevel::Normal);
    SetSystemLoadingState2(LoadingState::InitializingResource, "", 0, 20);
    // Has to precede the preload: GetAssetbundle reads this map, and with it empty the shared
    // bundles would open without their dependencies and without an error.
    LoadAssetBundleDependency();
    DebugInfo::Log("LoadAssetBundleDependency", LogLevel::Normal);
    co_await engine::NextFrame{};
    co_await PreloadData();
    DebugInfo::Log("PreloadData", LogLevel::Normal);
    ConstTable::LoadConstTable();
    DebugInfo::Log("LoadConstTable", LogLevel::Normal);
    // The reported counts run 0, 1, 2, 4, 5, 20 out of 20. They mark stages reached, not bytes or
    // equal shares of time.
    SetSystemLoadingState2(LoadingState::InitializingResource, "", 4, 20);
    SetSystemLoadingState2(LoadingState::InitializingResource, "", 5, 20);
    if (auto* ui = UIManager::Instance()) ui->Load();
    DebugInfo::Log("UIManager.Instance.Load()", LogLevel::Normal);
    if (auto* common = CommonConfig::Instance()) common->Load();
    DebugInfo::Log("CommonConfigManager.Instance.Load()", LogLevel::Normal);
    // An optional hook. It runs after the tables, the UI configuration and the common
    // configuration have had their load calls, so scripts start with those done.
    if (StartScriptHost) StartScriptHost();
    SetSystemLoadingState2(LoadingState::InitializingResource, "", 20, 20);
    // These bundles served the steps above and are closed with their assets. Doing it before the
    // script start would drop the Lua container just ahead of its use; a later script request
    // loads it again.
    UnloadAllAssetsInAssetBundle(ConstTable::DataTableFolder + ConstTable::PackExtension, true);
    UnloadAllAssetsInAssetBundle(ConstTable::AssetBundleDependency, true);
    UnloadAllAssetsInAssetBundle(ConstTable::LuaFolder + ConstTable::PackExtension, true);
    // Adds nothing and passes no total, so the count stays at 20 of 20 and the state is what moves
    // on.
    SetSystemLoadingState(LoadingState::InitializingOK, "", 0, 0);
    // Set after all steps have run; if one throws, this stays false and the start-up can be run
    // again.
    _DataLoaded = true;
    co_await engine::NextFrame{};
}
