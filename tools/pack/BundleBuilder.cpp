/*
 * Compiles a content folder into asset bundles, either all of them or just those whose inputs
 * changed. MakePlan first assigns each source file to a bundle, to the scripts or to the
 * dependency lists; BuildOne then fills a writer per bundle, and BuildManifest fills one more with
 * the bundle list and its dependencies. Both entry points finish building in memory before they
 * write any bundle, so a source that does not compile leaves the output folder untouched. Paths
 * are lower-cased for lookups and bundle names, while scripts keep their case. Errors travel up as
 * a false return with one message.
 */
#include "tools/pack/BundleBuilder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/bundle/MeshAsset.h"
#include "engine/bundle/AnimationClip.h"
#include "engine/bundle/BundleFile.h"
#include "engine/bundle/BundleManifest.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/bundle/ImageCodec.h"
#include "engine/bundle/ObjectTemplate.h"
#include "engine/bundle/TemplateRef.h"
#include "engine/files/AtomicFile.h"
#include "engine/files/SafePath.h"
#include "host/core/ComponentTypes.h"
#include "host/core/ConstTable.h"
#include "host/resources/ResourceManager.h"
#include "host/resources/ScriptAsset.h"

namespace fs = std::filesystem;
using VeltoEngine::ConstTable;

namespace velto::pack {
namespace {

constexpr const char* kDependencies = "dependencies.json";
constexpr const char* kSpriteSidecar = ".sprite.json";
constexpr const char* kDevServerList = "serverlist.json";
constexpr const char* kDevConfig = "config.xml";

// Returns false so that callers can report and leave in one statement; a null error just drops the
// message.
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

std::string Lower(const std::string& s) { return ResourceManager::ToLowerPath(s); }

bool EndsWith(const std::string& s, const std::string& end) {
    // The length test comes first because the subtraction would wrap round for a string shorter
    // than the ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// An empty file is a success with empty content. When the file cannot be opened, out keeps its old
// value.
bool ReadFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

std::string Extension(const std::string& lowerPath) {
    const auto slash = lowerPath.rfind('/');
    const auto dot = lowerPath.rfind('.');
    // A dot in a folder name does not count: "v1.2/readme" has no extension, while
    // "ui/icon.min.png" gives "png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return lowerPath.substr(dot + 1);
}

// A reference in a template that names nothing fails the build, with the
// file and the field.
// The kinds of asset a content file becomes, by its extension (AddFile).
std::vector<engine::AssetKind> KindsOfFile(const std::string& contentPath) {
    using engine::AssetKind;
    // These branches have to stay in step with AddFile. An extension added to only one of them
    // would have references checked against kinds that the bundle does not hold.
    const std::string ext = Extension(Lower(contentPath));
    if (ext == "prefab") return {AssetKind::Template};
    if (ext == "scene") return {AssetKind::Scene};
    if (ext == "anim") return {AssetKind::AnimationClip};
    if (ext == "obj") return {AssetKind::Mesh};
    if (ext == "png" || ext == "jpg" || ext == "jpeg") return {AssetKind::Texture, AssetKind::Sprite};
    if (ext == "mp3" || ext == "wav" || ext == "ogg") return {AssetKind::AudioClip};
    if (ext == "mp4" || ext == "webm" || ext == "mkv" || ext == "avi") return {AssetKind::VideoClip};
    if (ext == "shader") return {AssetKind::Shader};
    if (ext == "mat") return {AssetKind::Material};
    if (ext == "bytes") return {AssetKind::Bytes};
    return {AssetKind::Text};
}

// The set holds lower-cased paths, so a reference to "UI/Icon.png" finds "ui/icon.png". All
// problems of one tree are joined into a single message, so they can be mended in one go.
bool CheckRefs(const engine::TemplateNode& root, const std::set<std::string>& contentPaths, const std::string& where,
               std::string* error) {
    const auto problems = engine::CheckTemplateRefs(
        root, [&](const std::string& path) { return contentPaths.count(Lower(path)) > 0; }, KindsOfFile);
    if (problems.empty()) return true;
    std::string all = where + ": " + problems.front();
    for (size_t i = 1; i < problems.size(); ++i) all += "; " + problems[i];
    return Fail(error, all);
}

// A component type or field the engine does not know fails the build too,
// with the file and the field, rather than being skipped on the device.
bool CheckTypes(const engine::TemplateNode& root, const std::string& where, std::string* error) {
    const auto problems = engine::CheckTemplateTypes(root);
    if (problems.empty()) return true;
    std::string all = where + ": " + problems.front();
    for (size_t i = 1; i < problems.size(); ++i) all += "; " + problems[i];
    return Fail(error, all);
}

// Expects ext in lower case and without its dot, as Extension gives it for a lower-cased path.
// Formats with a compiler are stored compiled, and the rest go in as the bytes they are; an
// unlisted extension ends up as text.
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
        // The compiled form is loaded back to get the tree that the two checks walk, which also
        // proves that it can be read again.
        if (!engine::LoadCompiledTemplate(compiled, root, &why)) return Fail(error, where + ": " + why);
        if (!CheckRefs(root, contentPaths, where, error) || !CheckTypes(root, where, error)) return false;
        return add(AssetKind::Template, std::move(compiled));
    }
    if (ext == "scene") {
        std::string compiled;
        if (!engine::CompileScene(bytes, compiled, &why)) return Fail(error, where + ": " + why);
        std::vector<engine::TemplateNode> roots;
        if (!engine::LoadCompiledScene(compiled, roots, &why)) return Fail(error, where + ": " + why);
        // A scene has several roots, and each is checked like a prefab; the first one with
        // problems ends the build.
        for (const auto& root : roots)
            if (!CheckRefs(root, contentPaths, where, error) || !CheckTypes(root, where, error)) return false;
        return add(AssetKind::Scene, std::move(compiled));
    }
    if (ext == "anim") {
        std::string compiled;
        if (!engine::CompileAnimationClip(bytes, compiled, &why)) return Fail(error, where + ": " + why);
        return add(AssetKind::AnimationClip, std::move(compiled));
    }
    if (ext == "obj") {
        std::string compiled;
        if (!engine::CompileObjMesh(bytes, compiled, &why)) return Fail(error, where + ": " + why);
        return add(AssetKind::Mesh, std::move(compiled));
    }
    if (ext == "png" || ext == "jpg" || ext == "jpeg") {
        engine::Bitmap img;
        if (!engine::DecodeImage(bytes, img, &why)) return Fail(error, where + ": " + why);
        engine::SpriteInfo info;
        fs::path sidecar = file;
        // The suffix is appended to the full file name, so "icon.png" is described by
        // "icon.png.sprite.json", and an "icon.jpg" beside it can have its own.
        sidecar += kSpriteSidecar;
        if (fs::exists(sidecar)) {
            std::string text;
            if (!ReadFile(sidecar, text)) return Fail(error, "cannot read " + sidecar.string());
            // The last argument turns parse exceptions off; broken JSON comes back as a discarded
            // value, tested on the next line.
            auto j = nlohmann::json::parse(text, nullptr, false);
            if (j.is_discarded() || !j.is_object()) return Fail(error, sidecar.string() + ": not a JSON object");
            // Overrides any texture the sidecar names, so a sprite always refers to the picture it
            // was built from. The assignment after this block does the same for pictures without a
            // sidecar.
            j["texture"] = name;
            if (!engine::SpriteInfo::Parse(j.dump(), info, &why)) return Fail(error, sidecar.string() + ": " + why);
        }
        info.texture = name;
        // One picture becomes two assets under the same name, told apart by their kind. The
        // picture is stored as it came; decoding it above serves to reject a broken one.
        return add(AssetKind::Texture, std::move(bytes)) && add(AssetKind::Sprite, info.ToJson());
    }
    if (ext == "mp3" || ext == "wav" || ext == "ogg") return add(AssetKind::AudioClip, std::move(bytes));
    if (ext == "mp4" || ext == "webm" || ext == "mkv" || ext == "avi") return add(AssetKind::VideoClip, std::move(bytes));
    if (ext == "shader") return add(AssetKind::Shader, std::move(bytes));
    if (ext == "mat") {
        // Parsed only to refuse a malformed material at build time; the original bytes are what is
        // stored.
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
        // Keys that differ only in case share one list, so "UI" with [a] and "ui" with [b] give
        // "ui" both a and b. A bundle with an empty list still gets an entry, which BuildManifest
        // checks against the known names.
        auto& list = out[Lower(bundle)];
        for (auto& d : deps) {
            if (!d.is_string()) return Fail(error, file.string() + ": " + bundle + " lists a non-string dependency");
            list.push_back(Lower(d.get<std::string>()));
        }
    }
    return true;
}

// Where every source file goes: the bundles with their input files in
// name order, the scripts, and the direct dependency lists.
struct Plan {
    struct Input {
        fs::path file;
        std::string rel;      // as found, case kept
        std::string logical;  // lower-cased
        std::string name;     // asset name in its bundle
    };
    std::map<std::string, std::vector<Input>> bundles;
    std::vector<Input> scripts;
    std::map<std::string, std::vector<std::string>> direct;
    std::vector<fs::path> dependencyFiles;  // dependencies.json when there is one
    std::set<std::string> contentPaths;     // every file, lower-cased: what template references may name
};

// Fills the plan without reading any content except the dependency lists. An unreadable folder, a
// file name that is refused or a clash with a reserved bundle fails the whole plan.
bool MakePlan(const fs::path& src, Plan& plan, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(src, ec)) return Fail(error, src.string() + " is not a folder");
    // The game's own list of the component types a template may name.
    RegisterHostComponentTypes();
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(src, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    // A failed increment ends the loop as if the listing were complete, so the error has to be
    // looked at here or files would silently go missing.
    if (ec) return Fail(error, "cannot list " + src.string() + ": " + ec.message());
    // Directory order is unspecified. Sorting fixes the order of inputs within a bundle, and so
    // its digest, from one run to the next.
    std::sort(files.begin(), files.end());
    // Collected in full before any file is placed, because a template may refer to a file that
    // sorts after it.
    for (auto& file : files) plan.contentPaths.insert(Lower(fs::relative(file, src).generic_string()));
    const std::string luaPrefix = "Lua/";
    for (auto& file : files) {
        const std::string rel = fs::relative(file, src).generic_string();
        if (!engine::IsSafeRelativePath(rel)) return Fail(error, "unsafe file name " + rel);
        if (rel == kDependencies) {
            if (!ReadDependencies(file, plan.direct, error)) return false;
            plan.dependencyFiles.push_back(file);
            continue;
        }
        if (IsDevOnlyFile(rel)) continue;
        if (EndsWith(Lower(rel), kSpriteSidecar)) continue;  // read with its picture
        // The prefix is matched with its case: "Lua/main.lua" is a script, but "lua/main.lua" goes
        // on as ordinary content.
        if (rel.compare(0, luaPrefix.size(), luaPrefix) == 0) {
            plan.scripts.push_back({file, rel, {}, {}});
            continue;
        }
        Plan::Input in{file, rel, Lower(rel), {}};
        // GetBundlePath returns the bundle and fills in.name with the asset's name inside it, so
        // it must run before the input is moved into the plan.
        const std::string bundle = ResourceManager::GetBundlePath(in.logical, in.name);
        // These two bundles are filled by BuildOne and BuildManifest themselves, so content mapped
        // to either of them is refused.
        if (bundle == ConstTable::LuaFolder + ConstTable::PackExtension || bundle == ConstTable::AssetBundleDependency)
            return Fail(error, rel + " would land in the reserved bundle " + bundle);
        plan.bundles[bundle].push_back(std::move(in));
    }
    return true;
}

std::string ScriptsBundle() { return ConstTable::LuaFolder + ConstTable::PackExtension; }

// The bundle must come from BundleNames: at() throws for a content bundle that the plan does not
// have.
bool BuildOne(const Plan& plan, const std::string& bundle, engine::BundleWriter& w, std::string* error) {
    if (bundle == ScriptsBundle()) {
        ScriptAsset scripts;
        for (auto& in : plan.scripts) {
            std::string bytes;
            if (!ReadFile(in.file, bytes)) return Fail(error, "cannot read " + in.file.string());
            scripts.AddScript(in.rel, bytes);
        }
        w.Add(ConstTable::LuaFolder + ConstTable::AssetExtension, engine::AssetKind::Data, scripts.Serialize(),
              ScriptAsset::TypeName);
        return true;
    }
    for (auto& in : plan.bundles.at(bundle)) {
        std::string bytes;
        if (!ReadFile(in.file, bytes)) return Fail(error, "cannot read " + in.file.string());
        if (!AddFile(w, in.name, Extension(in.logical), std::move(bytes), in.file, plan.contentPaths, error))
            return false;
    }
    return true;
}

bool BuildManifest(const Plan& plan, const std::vector<std::string>& names, engine::BundleWriter& w,
                   std::string* error) {
    std::vector<engine::BundleManifest::Entry> list;
    for (auto& bundle : names) {
        auto it = plan.direct.find(bundle);
        list.emplace_back(bundle, it != plan.direct.end() ? it->second : std::vector<std::string>{});
    }
    // The loop above gives a bundle without an entry an empty list; this one catches the reverse,
    // an entry for a bundle that is not built, such as a misspelt name.
    for (auto& [bundle, deps] : plan.direct)
        if (std::find(names.begin(), names.end(), bundle) == names.end())
            return Fail(error, kDependencies + std::string(" names unknown bundle ") + bundle);
    std::vector<engine::BundleManifest::Entry> complete;
    std::string why;
    if (!engine::BundleManifest::Complete(list, complete, &why)) return Fail(error, std::string(kDependencies) + ": " + why);
    w.Add("assetbundlemanifest", engine::AssetKind::Manifest, engine::BundleManifest::ToJson(complete));
    return true;
}

// The bundles the plan makes, the dependency bundle last.
std::vector<std::string> BundleNames(const Plan& plan) {
    std::vector<std::string> names;
    for (auto& [bundle, inputs] : plan.bundles) names.push_back(bundle);
    if (!plan.scripts.empty()) names.push_back(ScriptsBundle());
    // Sorted again because the scripts bundle was appended after the map's ordered keys. The
    // dependency bundle is not in this list; both entry points add it themselves.
    std::sort(names.begin(), names.end());
    return names;
}

// FNV-1a over the bytes given, 64 bits: what a bundle is made of, to tell
// whether it must be made again. Content, not times: a file rewritten
// within the file system's time step must still count as changed.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void Add(std::string_view bytes) {
        for (unsigned char c : bytes) {
            h ^= c;
            h *= 1099511628211ull;
        }
        // A zero byte closes each piece, so "ab" then "c" is hashed as a different sequence from
        // "a" then "bc".
        const char end = 0;
        h ^= static_cast<unsigned char>(end);
        h *= 1099511628211ull;
    }
    std::string Hex() const {
        // Sixteen hex digits and the terminator; the zero padding keeps all digests the same
        // length.
        char buf[17];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
        return buf;
    }
};

bool AddFileDigest(Digest& d, const fs::path& file, const std::string& rel, std::string* error) {
    std::string bytes;
    if (!ReadFile(file, bytes)) return Fail(error, "cannot read " + file.string());
    // The path is hashed along with the content, so renaming a file marks its bundle as changed
    // even when the bytes are the same.
    d.Add(rel);
    d.Add(bytes);
    return true;
}

bool InputDigest(const Plan& plan, const std::string& bundle, std::string& out, std::string* error) {
    Digest d;
    const auto& inputs = bundle == ScriptsBundle() ? plan.scripts : plan.bundles.at(bundle);
    for (auto& in : inputs) {
        if (!AddFileDigest(d, in.file, in.rel, error)) return false;
        // Sidecars are left out of the plan's inputs, so they are added here; otherwise an edit to
        // a sidecar alone would leave the old sprite in the bundle.
        fs::path sidecar = in.file;
        sidecar += kSpriteSidecar;
        std::error_code ec;
        if (fs::exists(sidecar, ec) && !AddFileDigest(d, sidecar, in.rel + kSpriteSidecar, error)) return false;
    }
    out = d.Hex();
    return true;
}

// The manifest depends on the bundle names and the direct lists, not on file contents, so editing
// a picture does not rebuild it.
std::string ManifestDigest(const Plan& plan, const std::vector<std::string>& names) {
    Digest d;
    for (auto& n : names) d.Add(n);
    for (auto& [bundle, deps] : plan.direct) {
        d.Add(bundle);
        for (auto& dep : deps) d.Add(dep);
    }
    return d.Hex();
}

constexpr const char* kStateFile = ".bundle-inputs.json";

}  // namespace

bool IsDevOnlyFile(const std::string& rel) { return rel == kDevServerList || rel == kDevConfig; }

bool BuildBundles(const fs::path& src, const fs::path& out, std::string* error, BundleBuildResult* result) {
    Plan plan;
    if (!MakePlan(src, plan, error)) return false;
    const std::vector<std::string> names = BundleNames(plan);
    std::map<std::string, engine::BundleWriter> bundles;
    // Indexing the map creates the empty writer that BuildOne fills.
    for (auto& bundle : names)
        if (!BuildOne(plan, bundle, bundles[bundle], error)) return false;
    if (!BuildManifest(plan, names, bundles[ConstTable::AssetBundleDependency], error)) return false;

    BundleBuildResult r;
    std::string why;
    for (auto& [bundle, writer] : bundles) {
        if (!writer.Write((out / bundle).string(), &why)) return Fail(error, "cannot write " + bundle + ": " + why);
        r.bundles.push_back(bundle);
    }
    // Counts source files rather than stored assets: a picture adds one here although it is stored
    // as a texture and a sprite.
    for (auto& [bundle, inputs] : plan.bundles) r.assets += inputs.size();
    r.scripts = plan.scripts.size();
    if (result) *result = std::move(r);
    return true;
}

bool UpdateBundles(const fs::path& src, const fs::path& out, std::string* error, BundleUpdateResult* result) {
    Plan plan;
    if (!MakePlan(src, plan, error)) return false;
    const std::vector<std::string> names = BundleNames(plan);

    // What each bundle in OUT was made of, as the last update left it.
    nlohmann::json previous = nlohmann::json::object();
    {
        std::string text;
        if (ReadFile(out / kStateFile, text)) {
            auto j = nlohmann::json::parse(text, nullptr, false);
            // A missing or broken state file leaves previous empty, so every bundle is rebuilt and
            // none is removed.
            if (j.is_object()) previous = std::move(j);
        }
    }
    auto unchanged = [&](const std::string& bundle, const std::string& digest) {
        auto it = previous.find(bundle);
        std::error_code ec;
        // The file itself is checked too, so a bundle deleted from the output folder is made again
        // although its digest still matches.
        return it != previous.end() && it->is_string() && *it == digest && fs::is_regular_file(out / bundle, ec);
    };

    // Everything that changed is built in memory first: a change that fails
    // writes nothing, so the last good bundles stay in use.
    nlohmann::json state = nlohmann::json::object();
    std::map<std::string, engine::BundleWriter> changed;
    for (auto& bundle : names) {
        std::string digest;
        if (!InputDigest(plan, bundle, digest, error)) return false;
        // Recorded for unchanged bundles as well, since the new state replaces the old one and a
        // bundle absent from it is treated as gone.
        state[bundle] = digest;
        if (unchanged(bundle, digest)) continue;
        if (!BuildOne(plan, bundle, changed[bundle], error)) return false;
    }
    const std::string depDigest = ManifestDigest(plan, names);
    state[ConstTable::AssetBundleDependency] = depDigest;
    if (!unchanged(ConstTable::AssetBundleDependency, depDigest) &&
        !BuildManifest(plan, names, changed[ConstTable::AssetBundleDependency], error))
        return false;

    BundleUpdateResult r;
    std::string why;
    for (auto& [bundle, writer] : changed) {
        if (!writer.Write((out / bundle).string(), &why)) return Fail(error, "cannot write " + bundle + ": " + why);
        r.rebuilt.push_back(bundle);
    }
    // Bundles whose sources are gone.
    for (auto& [bundle, digest] : previous.items()) {
        // The names come from a file on disk, so one that IsSafeRelativePath refuses is skipped
        // rather than joined to the output path and deleted.
        if (state.contains(bundle) || !engine::IsSafeRelativePath(bundle)) continue;
        std::error_code ec;
        // Only files that were really deleted are reported; one that was already gone makes remove
        // return false.
        if (fs::remove(out / bundle, ec)) r.removed.push_back(bundle);
    }
    r.bundles = names;
    r.bundles.push_back(ConstTable::AssetBundleDependency);
    std::sort(r.bundles.begin(), r.bundles.end());
    // Written after the bundles. If a write fails earlier, the old digests remain, and a further
    // run on the same sources builds the changed bundles again.
    if (!engine::WriteFileAtomic(out / kStateFile, state.dump(1), &why)) return Fail(error, "cannot write " + std::string(kStateFile) + ": " + why);
    if (result) *result = std::move(r);
    return true;
}

// Repeats MakePlan's placement for a single path without looking at the disk, so the two must
// change together.
std::string BundleOf(const std::string& rel) {
    if (rel.compare(0, 4, "Lua/") == 0) return ScriptsBundle();
    if (rel == kDependencies) return ConstTable::AssetBundleDependency;
    std::string logical = Lower(rel);
    // A sidecar belongs to its picture's bundle: "UI/Icon.png.sprite.json" is looked up as
    // "ui/icon.png".
    if (EndsWith(logical, kSpriteSidecar)) logical.resize(logical.size() - std::string(kSpriteSidecar).size());
    std::string name;
    return ResourceManager::GetBundlePath(logical, name);
}

}  // namespace velto::pack
