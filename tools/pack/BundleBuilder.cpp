#include "tools/pack/BundleBuilder.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/bundle/BundleFile.h"
#include "engine/bundle/BundleManifest.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/bundle/ImageCodec.h"
#include "engine/bundle/ObjectTemplate.h"
#include "engine/bundle/TemplateRef.h"
#include "engine/files/SafePath.h"
#include "host/core/ConstTable.h"
#include "host/resources/ResourceManager.h"
#include "host/resources/ScriptAsset.h"

namespace fs = std::filesystem;
using VeltoEngine::ConstTable;

namespace velto::pack {
namespace {

constexpr const char* kDependencies = "dependencies.json";
constexpr const char* kSpriteSidecar = ".sprite.json";

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

std::string Lower(const std::string& s) { return ResourceManager::ToLowerPath(s); }

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool ReadFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

std::string Extension(const std::string& lowerPath) {
    const auto slash = lowerPath.rfind('/');
    const auto dot = lowerPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return lowerPath.substr(dot + 1);
}

// A reference in a template that names nothing fails the build, with the
// file and the field.
bool CheckRefs(const engine::TemplateNode& root, const std::set<std::string>& contentPaths, const std::string& where,
               std::string* error) {
    const auto problems = engine::CheckTemplateRefs(
        root, [&](const std::string& path) { return contentPaths.count(Lower(path)) > 0; });
    if (problems.empty()) return true;
    std::string all = where + ": " + problems.front();
    for (size_t i = 1; i < problems.size(); ++i) all += "; " + problems[i];
    return Fail(error, all);
}

bool AddFile(engine::BundleWriter& w, const std::string& name, const std::string& ext, std::string bytes,
             const fs::path& file, const std::set<std::string>& contentPaths, std::string* error) {
    using engine::AssetKind;
    const std::string where = file.string();
    std::string why;
    auto add = [&](AssetKind kind, std::string payload) {
        if (!w.Add(name, kind, std::move(payload), {}, &why)) return Fail(error, where + ": " + why);
        return true;
    };
    if (ext == "prefab") {
        std::string compiled;
        if (!engine::CompileTemplate(bytes, compiled, &why)) return Fail(error, where + ": " + why);
        engine::TemplateNode root;
        if (!engine::LoadCompiledTemplate(compiled, root, &why)) return Fail(error, where + ": " + why);
        if (!CheckRefs(root, contentPaths, where, error)) return false;
        return add(AssetKind::Template, std::move(compiled));
    }
    if (ext == "scene") {
        std::string compiled;
        if (!engine::CompileScene(bytes, compiled, &why)) return Fail(error, where + ": " + why);
        std::vector<engine::TemplateNode> roots;
        if (!engine::LoadCompiledScene(compiled, roots, &why)) return Fail(error, where + ": " + why);
        for (const auto& root : roots)
            if (!CheckRefs(root, contentPaths, where, error)) return false;
        return add(AssetKind::Scene, std::move(compiled));
    }
    if (ext == "png" || ext == "jpg" || ext == "jpeg") {
        engine::Bitmap img;
        if (!engine::DecodeImage(bytes, img, &why)) return Fail(error, where + ": " + why);
        engine::SpriteInfo info;
        fs::path sidecar = file;
        sidecar += kSpriteSidecar;
        if (fs::exists(sidecar)) {
            std::string text;
            if (!ReadFile(sidecar, text)) return Fail(error, "cannot read " + sidecar.string());
            auto j = nlohmann::json::parse(text, nullptr, false);
            if (j.is_discarded() || !j.is_object()) return Fail(error, sidecar.string() + ": not a JSON object");
            j["texture"] = name;
            if (!engine::SpriteInfo::Parse(j.dump(), info, &why)) return Fail(error, sidecar.string() + ": " + why);
        }
        info.texture = name;
        return add(AssetKind::Texture, std::move(bytes)) && add(AssetKind::Sprite, info.ToJson());
    }
    if (ext == "mp3" || ext == "wav" || ext == "ogg") return add(AssetKind::AudioClip, std::move(bytes));
    if (ext == "mp4" || ext == "webm" || ext == "mkv" || ext == "avi") return add(AssetKind::VideoClip, std::move(bytes));
    if (ext == "shader") return add(AssetKind::Shader, std::move(bytes));
    if (ext == "mat") {
        auto j = nlohmann::json::parse(bytes, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return Fail(error, where + ": a material is a JSON object");
        return add(AssetKind::Material, std::move(bytes));
    }
    if (ext == "bytes") return add(AssetKind::Bytes, std::move(bytes));
    return add(AssetKind::Text, std::move(bytes));
}

bool ReadDependencies(const fs::path& file, std::map<std::string, std::vector<std::string>>& out, std::string* error) {
    std::string text;
    if (!ReadFile(file, text)) return Fail(error, "cannot read " + file.string());
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return Fail(error, file.string() + ": expected an object of bundle -> list of bundles");
    for (auto& [bundle, deps] : j.items()) {
        if (!deps.is_array()) return Fail(error, file.string() + ": dependencies of " + bundle + " are not a list");
        auto& list = out[Lower(bundle)];
        for (auto& d : deps) {
            if (!d.is_string()) return Fail(error, file.string() + ": " + bundle + " lists a non-string dependency");
            list.push_back(Lower(d.get<std::string>()));
        }
    }
    return true;
}

}  // namespace

bool BuildBundles(const fs::path& src, const fs::path& out, std::string* error, BundleBuildResult* result) {
    std::error_code ec;
    if (!fs::is_directory(src, ec)) return Fail(error, src.string() + " is not a folder");
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(src, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    if (ec) return Fail(error, "cannot list " + src.string() + ": " + ec.message());
    std::sort(files.begin(), files.end());
    // Content paths, for the assets templates name.
    std::set<std::string> contentPaths;
    for (auto& file : files) contentPaths.insert(Lower(fs::relative(file, src).generic_string()));

    std::map<std::string, engine::BundleWriter> bundles;
    ScriptAsset scripts;
    std::map<std::string, std::vector<std::string>> direct;
    size_t assets = 0;
    const std::string luaPrefix = "Lua/";
    for (auto& file : files) {
        const std::string rel = fs::relative(file, src).generic_string();
        if (!engine::IsSafeRelativePath(rel)) return Fail(error, "unsafe file name " + rel);
        if (rel == kDependencies) {
            if (!ReadDependencies(file, direct, error)) return false;
            continue;
        }
        if (EndsWith(Lower(rel), kSpriteSidecar)) continue;  // read with its picture
        std::string bytes;
        if (!ReadFile(file, bytes)) return Fail(error, "cannot read " + file.string());
        if (rel.compare(0, luaPrefix.size(), luaPrefix) == 0) {
            scripts.AddScript(rel, bytes);
            continue;
        }
        const std::string logical = Lower(rel);
        std::string name;
        const std::string bundle = ResourceManager::GetBundlePath(logical, name);
        if (bundle == ConstTable::LuaFolder + ConstTable::PackExtension || bundle == ConstTable::AssetBundleDependency)
            return Fail(error, rel + " would land in the reserved bundle " + bundle);
        if (!AddFile(bundles[bundle], name, Extension(logical), std::move(bytes), file, contentPaths, error))
            return false;
        ++assets;
    }
    if (!scripts.Scripts.empty()) {
        engine::BundleWriter w;
        w.Add(ConstTable::LuaFolder + ConstTable::AssetExtension, engine::AssetKind::Data, scripts.Serialize(),
              ScriptAsset::TypeName);
        bundles[ConstTable::LuaFolder + ConstTable::PackExtension] = std::move(w);
    }

    std::vector<engine::BundleManifest::Entry> list;
    for (auto& [bundle, writer] : bundles) list.emplace_back(bundle, direct.count(bundle) ? direct[bundle] : std::vector<std::string>{});
    for (auto& [bundle, deps] : direct)
        if (!bundles.count(bundle)) return Fail(error, kDependencies + std::string(" names unknown bundle ") + bundle);
    std::vector<engine::BundleManifest::Entry> complete;
    std::string why;
    if (!engine::BundleManifest::Complete(list, complete, &why)) return Fail(error, std::string(kDependencies) + ": " + why);
    engine::BundleWriter manifest;
    manifest.Add("assetbundlemanifest", engine::AssetKind::Manifest, engine::BundleManifest::ToJson(complete));
    bundles[ConstTable::AssetBundleDependency] = std::move(manifest);

    BundleBuildResult r;
    for (auto& [bundle, writer] : bundles) {
        if (!writer.Write((out / bundle).string(), &why)) return Fail(error, "cannot write " + bundle + ": " + why);
        r.bundles.push_back(bundle);
    }
    r.assets = assets;
    r.scripts = scripts.Scripts.size();
    if (result) *result = std::move(r);
    return true;
}

}  // namespace velto::pack
