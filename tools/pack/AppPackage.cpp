/*
 * Zips a content folder into the application package by way of a temporary folder. The content
 * manifest decides which files go in; they are linked or copied under their keys, the manifest is
 * written beside them, and the whole folder is zipped. The first failing step ends the build, and
 * the temporary folder is removed on every return.
 */
#include "tools/pack/AppPackage.h"

#include <random>

#include "engine/files/PackageZip.h"

namespace velto::pack {
namespace fs = std::filesystem;

namespace {
// A staging folder beside the package, removed when done.
class StageDir {
public:
    // A constructor cannot return a failure, so the error is kept and the caller must test error()
    // before staging files.
    explicit StageDir(const fs::path& beside) {
        std::random_device rd;
        path_ = fs::absolute(beside).parent_path() / (".velto-pack-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path_, ec_);
    }
    ~StageDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    const std::error_code& error() const { return ec_; }

private:
    fs::path path_;
    std::error_code ec_;
};
}  // namespace

bool BuildAppPackage(const fs::path& src, const fs::path& zipPath, const Versions& versions, std::string* error,
                     VeltoEngine::AbVersion* manifestOut) {
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    auto manifest = BuildContentManifest(src, versions, error, zipPath);
    if (!manifest) return false;

    // The archive takes exactly the files the manifest lists, so they are
    // gathered (as links where the file system allows) into one folder.
    StageDir stage(zipPath);
    if (stage.error()) return fail("cannot create a staging folder: " + stage.error().message());
    for (const auto& [key, entry] : manifest->fileMD5DataList) {
        const fs::path to = stage.path() / key;
        std::error_code ec;
        fs::create_directories(to.parent_path(), ec);
        // Linking fails across file systems, among other cases; the copy below then decides
        // whether staging succeeded.
        fs::create_hard_link(src / key, to, ec);
        if (ec) {
            ec.clear();
            fs::copy_file(src / key, to, ec);
        }
        if (ec) return fail("cannot stage " + (src / key).string() + ": " + ec.message());
    }
    if (!manifest->Flush((stage.path() / kVersionFile).string())) return fail("cannot write the packaged manifest");
    if (!engine::WritePackageZip(stage.path(), zipPath, "assets/", error)) return false;
    // Moved out last, as the manifest is still needed for staging and writing.
    if (manifestOut) *manifestOut = std::move(*manifest);
    return true;
}

}  // namespace velto::pack
