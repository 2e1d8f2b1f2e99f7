#pragma once
// Builds manifest entries from files and folders, and computes which entries
// of a newer manifest the device must fetch. Every call owns its digest
// state, so the instance may be used from any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/update/AbFileVersionData.h"
#include "host/update/AbVersion.h"

namespace VeltoEngine {

class VersionGenerator {
public:
    static VersionGenerator Instance;

    // MD5 and length of the file; none when it cannot be read or does not
    // fit the entry's 32-bit size.
    std::optional<AbFileVersionData> GetFileVersionData(const std::filesystem::path& filename,
                                                        std::string* error = nullptr) const;
    // An entry for every file under the folder, keyed by its path relative to
    // the folder with "/" separators, in key order. Files whose relative path
    // contains ".meta", ".version" or ".manifest" are left out. None when
    // the folder or a file cannot be read, or a name cannot be a key.
    std::optional<AbFileVersionMap> GetFileMD5InFolder(const std::filesystem::path& foldername,
                                                       std::string* error = nullptr) const;
    static bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b);
    // The entries of the new manifest that the old one lacks or holds with
    // another size or digest, in the new manifest's order; their sizes are
    // added to totalSize. Entries only in the old one and the downloaded
    // flags play no part.
    AbFileVersionMap GetVersionDiff(const AbVersion& newVersionFile, const AbVersion& oldVersionFile,
                                    uint64_t& totalSize) const;
    // Keys the old manifest has and the new one no longer lists, in the old
    // manifest's order (files a device may delete after updating).
    std::vector<std::string> GetRemovedFiles(const AbVersion& newVersionFile, const AbVersion& oldVersionFile) const;
};

}  // namespace VeltoEngine
