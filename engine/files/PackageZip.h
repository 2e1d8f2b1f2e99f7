#pragma once
// Building zip archives, for the content pipeline and for tests: the
// application package is a zip whose content lies under "assets/".
// Entries are sorted and stamped with one fixed time, so the same input
// gives the same bytes. The archive replaces `zipPath` atomically.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Every regular file under `srcDir`, named `prefix` + its path relative to
// `srcDir` ("/"-separated). A non-empty prefix gets a trailing "/".
bool WritePackageZip(const std::filesystem::path& srcDir, const std::filesystem::path& zipPath,
                     std::string prefix = "assets/", std::string* error = nullptr);

struct ZipEntry {
    std::string name;  // full name inside the archive, taken as it stands
    std::string bytes;
};
bool WriteZipArchive(const std::filesystem::path& zipPath, const std::vector<ZipEntry>& entries,
                     std::string* error = nullptr);

}  // namespace engine
