#pragma once
// Where this process keeps its files: the read-only application package (a
// zip archive whose content lies under "assets/") and the writable data
// folder. The application sets both once at start; tests set them per test.
// Safe to read from any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Storage {
public:
    // Stores both locations as absolute paths and creates the data folder
    // when missing. The package need not exist yet (CheckPackage tells).
    // An empty package path means "no package". On failure nothing changes.
    static bool Configure(const std::filesystem::path& packagePath, const std::filesystem::path& dataFolder,
                          std::string* error = nullptr);
    // Forgets both locations and closes the package.
    static void Reset();
    static bool IsConfigured();

    // The package file, "" when none.
    static std::string PackagePath();
    // The data folder without a trailing "/".
    static std::string DataFolder();
    // The data folder followed by "/".
    static std::string WritablePath();
    // "jar:file://" + package + "!/assets/": the URL of the package's assets.
    static std::string StreamingAssetsUrl();
    // package + "!assets/": the path form of the same folder.
    static std::string PackageAssetsPath();

    // The data folder + "/" + `relative`, for names that come from outside:
    // fails unless `relative` is a safe relative path.
    static bool DataPath(std::string_view relative, std::string& out, std::string* error = nullptr);

    // True when the package opens as a zip archive.
    static bool CheckPackage(std::string* error = nullptr);
    // Bytes free for this process on the data folder's file system.
    static bool FreeSpace(uint64_t& bytes, std::string* error = nullptr);
    // Tests: FreeSpace answers `bytes` instead of asking the file system
    // (none: asks again).
    static void SetFreeSpaceForTest(std::optional<uint64_t> bytes);
};

}  // namespace engine
