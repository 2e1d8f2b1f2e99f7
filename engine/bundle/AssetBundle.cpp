/*
 * Opens bundles, finds entries by name and turns their payloads into asset objects. Loading checks
 * the index, builds the name lookup and only then marks the bundle loaded; a request goes from the
 * lookup to a per-entry cache, and to the decoder when the slot is empty or its asset was
 * destroyed. Decoding can re-enter loading, because a sprite asks the same bundle for its texture.
 * A process-wide list of weak pointers lets the static functions reach the open bundles without
 * keeping them alive.
 */
#include "engine/bundle/AssetBundle.h"

#include <algorithm>
#include <mutex>

#include "engine/bundle/MeshAsset.h"
#include "engine/bundle/BundleManifest.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/bundle/AnimationClip.h"
#include "engine/bundle/ObjectTemplate.h"
#include "engine/core/Log.h"
#include "engine/files/Files.h"

namespace engine {
namespace {

std::mutex& OpenMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::weak_ptr<AssetBundle>>& OpenBundles() {
    static std::vector<std::weak_ptr<AssetBundle>> v;
    return v;
}

// Works byte by byte. The cast to unsigned char matters because tolower is undefined for negative
// values other than EOF, which bytes above 127 become where char is signed.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The name without the extension of its last segment, or "" when it has none.
std::string Stem(const std::string& lower) {
    // Only a dot inside the last segment, and not its first character, starts an extension.
    // "ui/btn.png" gives "ui/btn", while "v1.2/btn" and "icons/.png" give nothing.
    const size_t slash = lower.rfind('/');
    const size_t dot = lower.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == 0 ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return {};
    return lower.substr(0, dot);
}

std::string Extension(const std::string& name) {
    const std::string lower = Lower(name);
    const std::string stem = Stem(lower);
    // The extra 1 skips the dot: "sfx/Hit.MP3" has the 7-character stem "sfx/hit", so the text
    // from position 8 is "mp3".
    return stem.empty() ? std::string() : lower.substr(stem.size() + 1);
}

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

}  // namespace

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& pathOrUrl, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadAllBytes(pathOrUrl, bytes, &why)) {
        Fail(error, "cannot read bundle " + pathOrUrl + ": " + why);
        return nullptr;
    }
    return LoadFromMemory(std::string(bytes.begin(), bytes.end()), pathOrUrl, error);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes, std::string path, std::string* error) {
    // The constructor is private, so make_shared cannot reach it and the object is created with
    // new.
    std::shared_ptr<AssetBundle> b(new AssetBundle());
    b->path_ = std::move(path);
    b->bytes_ = std::move(bytes);
    std::string why;
    if (!b->Index(&why)) {
        Fail(error, "bad bundle " + b->path_ + ": " + why);
        return nullptr;
    }
    b->loaded_ = true;
    std::lock_guard lock(OpenMutex());
    auto& open = OpenBundles();
    // Unloading or destroying a bundle does not touch the list, so entries of dead bundles are
    // swept out here, whenever another one opens.
    open.erase(std::remove_if(open.begin(), open.end(), [](auto& w) { return w.expired(); }), open.end());
    open.push_back(b);
    return b;
}

AssetBundle::~AssetBundle() = default;

// Puts each entry under its lower-case full name and, if it has an extension, under its stem too.
// One key may lead to several entries, such as a texture and its sprite, hence the multimap. The
// cache gets one empty slot per entry, so both share an index.
bool AssetBundle::Index(std::string* error) {
    if (!ParseBundleIndex(bytes_, entries_, error)) return false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const std::string lower = Lower(entries_[i].name);
        byName_.emplace(lower, i);
        if (std::string stem = Stem(lower); !stem.empty()) byName_.emplace(stem, i);
    }
    loaded_assets_.resize(entries_.size());
    return true;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    if (!loaded_) return out;
    for (auto& e : entries_) out.push_back(e.name);
    return out;
}

bool AssetBundle::Contains(std::string_view name) const { return loaded_ && byName_.count(Lower(name)) > 0; }

// Returns an entry index, or -1. A full-name match beats a stem match, and the lowest index wins
// among equals, since the multimap promises no file order. With "a.png" at 0 and "a" at 1, asking
// for "a" gives 1; asking for "a.png" gives 0. A null filter accepts any kind.
int AssetBundle::Find(std::string_view name, bool (*accepts)(AssetKind)) const {
    const std::string lower = Lower(name);
    int exact = -1, stem = -1;
    auto [a, b] = byName_.equal_range(lower);
    for (auto it = a; it != b; ++it) {
        const size_t i = it->second;
        if (accepts && !accepts(entries_[i].kind)) continue;
        const bool isExact = Lower(entries_[i].name) == lower;
        if (isExact && (exact < 0 || static_cast<int>(i) < exact)) exact = static_cast<int>(i);
        if (!isExact && (stem < 0 || static_cast<int>(i) < stem)) stem = static_cast<int>(i);
    }
    return exact >= 0 ? exact : stem;
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view name, bool (*accepts)(AssetKind), std::string* error) {
    if (!loaded_) {
        Fail(error, "bundle " + path_ + " is unloaded");
        return nullptr;
    }
    const int i = Find(name, accepts);
    if (i < 0) {
        Fail(error, "no asset \"" + std::string(name) + "\" of that kind in " + path_);
        return nullptr;
    }
    // Repeated requests share one object. A destroyed asset is not handed out again but decoded
    // afresh into the same slot.
    if (auto& a = loaded_assets_[i]; a && !a->IsDestroyed()) return a;
    return Decode(static_cast<size_t>(i), error);
}

std::shared_ptr<Asset> AssetBundle::Decode(size_t i, std::string* error) {
    const BundleEntry& e = entries_[i];
    // Stops endless recursion when decoding an entry leads back to itself through a nested load.
    // The stack holds just the entries in progress, so two sprites using one texture are no
    // conflict.
    if (std::find(decoding_.begin(), decoding_.end(), static_cast<int>(i)) != decoding_.end()) {
        Fail(error, "asset \"" + e.name + "\" refers to itself");
        return nullptr;
    }
    std::string_view payload;
    std::string why;
    if (!ReadBundlePayload(bytes_, e, payload, &why)) {
        Fail(error, path_ + ": " + why);
        return nullptr;
    }
    // Pushed only after the early returns above. From here to the pop each case must leave by
    // break, not return, or the entry would stay marked and later loads of it would be refused.
    decoding_.push_back(static_cast<int>(i));
    std::shared_ptr<Asset> asset;
    switch (e.kind) {
    case AssetKind::Text:
    case AssetKind::Bytes:
        asset = std::make_shared<TextAsset>(e.name, e.kind, std::string(payload));
        break;
    case AssetKind::Texture: {
        Bitmap img;
        if (DecodeImage(payload, img, &why)) {
            auto texture = TextureFromBitmap(img, e.name);
            if (texture)
                asset = std::make_shared<TextureAsset>(e.name, std::move(texture));
            else
                why = "cannot make a texture";
        }
        break;
    }
    case AssetKind::Sprite: {
        SpriteInfo info;
        if (!SpriteInfo::Parse(payload, info, &why)) break;
        std::string texWhy;
        // The nested load caches the texture in its own slot, so sprites cut from one texture
        // share it. The sprite's pointer then keeps that texture in use for as long as the sprite
        // lives.
        auto tex = LoadAsset<TextureAsset>(info.texture, &texWhy);
        if (!tex) {
            why = "sprite texture missing: " + texWhy;
            break;
        }
        asset = std::make_shared<SpriteAsset>(e.name, std::move(tex), std::move(info));
        break;
    }
    case AssetKind::AudioClip:
        asset = std::make_shared<AudioClip>(e.name, Extension(e.name), std::string(payload));
        break;
    case AssetKind::VideoClip:
        asset = std::make_shared<VideoClip>(e.name, Extension(e.name), std::string(payload));
        break;
    case AssetKind::Shader:
        asset = std::make_shared<ShaderAsset>(e.name, std::string(payload));
        break;
    case AssetKind::Material:
        asset = std::make_shared<MaterialAsset>(e.name, std::string(payload));
        break;
    case AssetKind::Template: {
        TemplateNode root;
        if (LoadCompiledTemplate(payload, root, &why)) asset = std::make_shared<GameObjectTemplate>(e.name, std::move(root));
        break;
    }
    case AssetKind::Scene: {
        std::vector<TemplateNode> roots;
        if (LoadCompiledScene(payload, roots, &why)) asset = std::make_shared<SceneAsset>(e.name, std::move(roots));
        break;
    }
    case AssetKind::Data:
        // A registered decoder may return null, which is reported below with its reason. Without a
        // decoder the raw bytes are kept along with the type name.
        if (const auto* decoder = DataAssetTypes::Find(e.typeName))
            asset = (*decoder)(e.name, payload, &why);
        else
            asset = std::make_shared<DataAsset>(e.name, e.typeName, std::string(payload));
        break;
    case AssetKind::Manifest:
        asset = BundleManifest::Parse(e.name, payload, &why);
        break;
    case AssetKind::AnimationClip: {
        AnimationClipData clip;
        if (LoadCompiledAnimationClip(payload, clip, &why))
            asset = std::make_shared<AnimationClip>(e.name, std::move(clip));
        break;
    }
    case AssetKind::Mesh: {
        Mesh mesh;
        if (LoadCompiledMesh(payload, mesh, &why)) asset = std::make_shared<MeshAsset>(e.name, std::move(mesh));
        break;
    }
    }
    decoding_.pop_back();
    if (!asset) {
        Fail(error, path_ + ": cannot decode " + AssetKindName(e.kind) + " \"" + e.name + "\": " + why);
        return nullptr;
    }
    loaded_assets_[i] = asset;
    // The list is weak, so it does not raise the use count that DropUnused tests. It also still
    // knows assets whose cache slot was since refilled, which Unload(true) must reach. Expired
    // entries are swept so that repeated drops and reloads do not pile up.
    made_.erase(std::remove_if(made_.begin(), made_.end(), [](auto& w) { return w.expired(); }), made_.end());
    made_.push_back(asset);
    return asset;
}

std::vector<std::pair<std::string, std::shared_ptr<Asset>>> AssetBundle::LoadAllAssets() {
    std::vector<std::pair<std::string, std::shared_ptr<Asset>>> out;
    if (!loaded_) return out;
    for (size_t i = 0; i < entries_.size(); ++i) {
        // The slot may already be filled: a sprite earlier in the file has loaded its texture by
        // the time the loop gets there.
        std::shared_ptr<Asset> a = loaded_assets_[i];
        if (!a || a->IsDestroyed()) {
            std::string why;
            a = Decode(i, &why);
            if (!a) {
                LogError(why);
                continue;
            }
        }
        out.emplace_back(entries_[i].name, std::move(a));
    }
    return out;
}

// Only the first call acts, so Unload(true) after Unload(false) does not destroy the assets left
// alive.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (!loaded_) return;
    loaded_ = false;
    auto made = std::move(made_);
    made_.clear();
    // Assets held by nothing but the cache are freed here, so the loop below finds just those that
    // are still held elsewhere.
    loaded_assets_.clear();
    if (unloadAllLoadedObjects)
        for (auto& w : made)
            if (auto a = w.lock()) a->Destroy();
    // Swapping with an empty string gives the file's memory back; clear() would usually keep the
    // capacity.
    std::string().swap(bytes_);
    entries_.clear();
    byName_.clear();
}

size_t AssetBundle::DropUnused() {
    size_t dropped = 0;
    for (auto& a : loaded_assets_)
        if (a && a.use_count() == 1) {
            a.reset();
            ++dropped;
        }
    return dropped;
}

size_t AssetBundle::UnloadUnusedAssets() {
    // Strong pointers keep the bundles alive through the rounds below, after the list's lock is
    // released.
    std::vector<std::shared_ptr<AssetBundle>> open;
    {
        std::lock_guard lock(OpenMutex());
        for (auto& w : OpenBundles())
            if (auto b = w.lock(); b && b->loaded_) open.push_back(b);
    }
    size_t total = 0;
    // A sprite holds its texture: dropping the sprite may free the texture.
    for (;;) {
        // With a texture at index 0 and its sprite at 1, both unused, round one drops only the
        // sprite, round two the texture, and round three finds nothing, for a total of 2. An empty
        // round ends the loop.
        size_t round = 0;
        for (auto& b : open) round += b->DropUnused();
        if (round == 0) break;
        total += round;
    }
    return total;
}

size_t AssetBundle::OpenCount() {
    std::lock_guard lock(OpenMutex());
    return static_cast<size_t>(std::count_if(OpenBundles().begin(), OpenBundles().end(), [](auto& w) {
        auto b = w.lock();
        // A bundle that was unloaded but is still held by someone remains in the list, so the flag
        // is tested as well as the pointer.
        return b && b->loaded_;
    }));
}

}  // namespace engine
