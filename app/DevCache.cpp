/*
 * Turns a content source folder into a package the run can load. Open resolves the paths, checks
 * them and makes the folders; Update then builds bundles into `assets` and writes the manifest
 * beside them. Open has to succeed first, because the other methods work only on the paths it
 * fills in. Open, Update and ClearData report a failure as false with a message in `error`.
 */
#include "app/DevCache.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "host/core/ConstTable.h"
#include "tools/pack/BundleBuilder.h"
#include "tools/pack/ManifestTool.h"

namespace fs = std::filesystem;

namespace app {
namespace {

// Compares whole path components, so /a/bc is not inside /a/b, while a folder counts as inside
// itself. The test for an empty component stops at the end of a folder written with a trailing
// slash. It looks at the text of the paths only, so both must be resolved beforehand.
bool Inside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin(), f = folder.begin();
    for (; f != folder.end() && !f->empty(); ++f, ++p)
        if (p == path.end() || *p != *f) return false;
    return true;
}

// FNV-1a of the path: stable across builds and runs.
std::string PathHash(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    // Keeps the first 12 of the 16 hex digits, the upper 48 bits of the hash.
    return std::string(buf, 12);
}

bool DefaultCacheRoot(const fs::path& source, fs::path& out, std::string& error) {
    fs::path base;
    // A variable that is unset, empty or relative is passed over, so XDG_CACHE_HOME=tmp falls back
    // to HOME.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home == '/') base = fs::path(home) / ".cache";
    else {
        error = "no cache folder: set HOME or XDG_CACHE_HOME, or give --cache DIR";
        return false;
    }
    std::string name = source.filename().string();
    // The root folder "/" has no file name.
    if (name.empty()) name = "content";
    out = base / "velto" / "dev" / (name + "-" + PathHash(source.string()));
    return true;
}

}  // namespace

bool DevCache::Open(const DevOptions& options, DevCache& out, std::string& error) {
    std::error_code ec;
    // Resolving links and ".." gives one folder one spelling, which both the hash in the cache's
    // name and the Inside test below depend on.
    out.source = fs::weakly_canonical(fs::absolute(options.source, ec), ec);
    if (ec || !fs::is_directory(out.source, ec)) {
        error = "content folder not found: " + options.source;
        return false;
    }
    out.luaFolder = out.source / "Lua";
    if (!fs::is_regular_file(out.source / "Lua/GameLogic/Main.lua", ec)) {
        error = options.source + " is not a content folder: it has no Lua/GameLogic/Main.lua";
        return false;
    }
    if (options.cache.empty()) {
        if (!DefaultCacheRoot(out.source, out.root, error)) return false;
    } else {
        out.root = fs::weakly_canonical(fs::absolute(options.cache, ec), ec);
    }
    // The bundle builder reads every file of the source: a cache inside it
    // would go into its own bundles.
    if (Inside(out.root, out.source)) {
        error = "the cache folder " + out.root.string() + " lies inside the content folder; give --cache DIR outside it";
        return false;
    }
    out.package = out.root / "package";
    out.assets = out.package / "assets";
    out.data = out.root / "data";
    // Parents are made as well, so `root` and `package` come with `assets`. Folders left from an
    // earlier run are no error, which is how the data survives.
    for (const fs::path& dir : {out.assets, out.data}) {
        fs::create_directories(dir, ec);
        if (ec) {
            error = "cannot make " + dir.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

bool DevCache::Update(std::vector<std::string>* rebuilt, std::string& error) const {
    velto::pack::BundleUpdateResult r;
    if (!velto::pack::UpdateBundles(source, assets, &error, &r)) return false;
    const fs::path manifestFile = assets / velto::pack::kVersionFile;
    std::error_code ec;
    // A removed bundle counts too, since the old manifest would still list it. The last test
    // covers a cache whose bundles are current but whose manifest is gone.
    if (!r.rebuilt.empty() || !r.removed.empty() || !fs::exists(manifestFile, ec)) {
        // The packaged manifest the first run copies; the version check
        // that would compare it is skipped.
        velto::pack::Versions v{1, VeltoEngine::ConstTable::CodeVersion, 0};
        auto manifest = velto::pack::BuildManifest(assets, v, &error, manifestFile);
        if (!manifest) return false;
        // Bookkeeping of the update, not content.
        manifest->fileMD5DataList.Remove(".bundle-inputs.json");
        if (!manifest->Flush(manifestFile.string())) {
            error = "cannot write " + manifestFile.string();
            return false;
        }
    }
    // Moved out only here, after the tests above have used the list; on failure the caller's
    // vector stays untouched.
    if (rebuilt) *rebuilt = std::move(r.rebuilt);
    return true;
}

Initialize::LocalContent DevCache::LocalContent() const {
    Initialize::LocalContent local;
    auto read = [&](const char* name, std::string& out) {
        std::ifstream in(source / name, std::ios::binary);
        if (in) out.assign(std::istreambuf_iterator<char>(in), {});
    };
    read("serverlist.json", local.serverList);
    read("config.xml", local.config);
    return local;
}

bool DevCache::ClearData(std::string& error) const {
    std::error_code ec;
    fs::remove_all(data, ec);
    // remove_all deletes the folder itself, so it is made again. Skipping this after a failed
    // removal keeps the first cause in `ec` for the message.
    if (!ec) fs::create_directories(data, ec);
    if (ec) {
        error = "cannot clear " + data.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace app
