/*
 * Holds the package path and the data folder in one process-wide record behind a mutex. Configure
 * and Reset write it; the getters return copies taken under the lock, and the methods that build
 * paths or URLs work on such a copy, so a change in between cannot mix old and new values. The
 * package's cached handle is dropped whenever its path changes.
 */
#include "engine/files/Storage.h"

#include <atomic>
#include <mutex>

#include "engine/files/Files.h"
#include "engine/files/PackageArchive.h"
#include "engine/files/SafePath.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
struct Config {
    std::mutex mutex;
    bool configured = false;
    std::string package;
    std::string data;
};

// Built on first use, so it is ready even when called during static initialisation.
Config& State() {
    static Config config;
    return config;
}

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Purely textual apart from the current folder: "/a/b/../c/" becomes "/a/c". The root "/" keeps
// its slash, and the input is used as given if the current folder cannot be read.
std::string Absolute(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec) abs = p;
    std::string s = abs.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}
}  // namespace

bool Storage::Configure(const fs::path& packagePath, const fs::path& dataFolder, std::string* error) {
    if (dataFolder.empty()) return Fail(error, "no data folder given");
    std::string data = Absolute(dataFolder);
    std::string package = packagePath.empty() ? std::string() : Absolute(packagePath);
    std::error_code ec;
    fs::create_directories(data, ec);
    // The folder test decides, not `ec`, which only supplies the reason; a folder that already
    // exists is fine.
    if (!fs::is_directory(data))
        return Fail(error, "cannot create data folder " + data + ": " + (ec ? ec.message() : "a file is in the way"));
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Runs with state.mutex held, here and in Reset. The mutex is not recursive, so closing the
    // archive must not call back into Storage.
    if (state.package != package) PackageArchive::Shared().Close();
    state.configured = true;
    state.package = std::move(package);
    state.data = std::move(data);
    return true;
}

void Storage::Reset() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.configured = false;
    state.package.clear();
    state.data.clear();
    PackageArchive::Shared().Close();
}

bool Storage::IsConfigured() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.configured;
}

std::string Storage::PackagePath() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.package;
}

std::string Storage::DataFolder() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.data;
}

std::string Storage::WritablePath() {
    std::string data = DataFolder();
    // With no data folder the result stays empty; adding "/" would name the file system's root.
    return data.empty() ? data : data + "/";
}

std::string Storage::StreamingAssetsUrl() {
    std::string package = PackagePath();
    return package.empty() ? package : "jar:file://" + package + "!/assets/";
}

std::string Storage::PackageAssetsPath() {
    std::string package = PackagePath();
    return package.empty() ? package : package + "!assets/";
}

bool Storage::DataPath(std::string_view relative, std::string& out, std::string* error) {
    std::string data = DataFolder();
    if (data.empty()) return Fail(error, "no data folder configured");
    if (!IsSafeRelativePath(relative)) return Fail(error, "unsafe file name: " + std::string(relative));
    out = data + "/" + std::string(relative);
    return true;
}

bool Storage::CheckPackage(std::string* error) {
    std::string package = PackagePath();
    if (package.empty()) return Fail(error, "no package configured");
    std::vector<FolderEntry> entries;
    // Listing the top level of "assets" forces the archive open; the entries themselves are
    // dropped.
    return ListFolder(package + "!assets", entries, false, error);
}

namespace {
// -1 means no override; 0 is a real answer, which lets a test act out a full disk.
std::atomic<int64_t> g_freeSpaceForTest{-1};
}  // namespace

void Storage::SetFreeSpaceForTest(std::optional<uint64_t> bytes) {
    g_freeSpaceForTest = bytes ? static_cast<int64_t>(*bytes) : -1;
}

bool Storage::FreeSpace(uint64_t& bytes, std::string* error) {
    if (const int64_t forced = g_freeSpaceForTest; forced >= 0) {
        bytes = static_cast<uint64_t>(forced);
        return true;
    }
    std::string data = DataFolder();
    if (data.empty()) {
        bytes = 0;
        return Fail(error, "no data folder configured");
    }
    // The qualifier is needed: inside the class, the plain name would find this method and not the
    // free function.
    return engine::FreeSpace(data, bytes, error);
}

}  // namespace engine
