#pragma once
// What a device's content looks like after an update stopped: the local
// manifest against the files the host would read, the files a writer left
// behind, and a copy of the data folder to compare with later.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TempDir.h"
#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "host/update/AbVersion.h"
#include "host/update/MD5Hasher.h"

namespace velto_test {

// Every entry of the data folder's manifest must match, in size and digest,
// the file the host reads for its key: the data folder's copy, or else the
// package's. Gives what does not.
inline std::vector<std::string> ContentProblems(const std::filesystem::path& data,
                                                const std::filesystem::path& package) {
    engine::ScopedLogCapture quiet;
    const auto file = data / "velto.bytes";
    if (!std::filesystem::exists(file)) return {"no local manifest"};
    const VeltoEngine::AbVersion manifest(file);
    if (!manifest.Parsed()) return {"the local manifest does not read: " + manifest.ParseError()};
    std::vector<std::string> problems;
    for (const auto& [key, entry] : manifest.fileMD5DataList) {
        std::vector<uint8_t> bytes;
        const bool here = std::filesystem::exists(data / key);
        const std::string from = here ? (data / key).string() : package.string() + "!assets/" + key;
        if (!engine::ReadAllBytes(from, bytes)) {
            problems.push_back(key + ": listed, but neither in the data folder nor in the package");
            continue;
        }
        const auto digest = VeltoEngine::MD5Hasher::Of(bytes);
        if (bytes.size() != entry.size || !std::equal(digest.begin(), digest.end(), entry.md5.begin(), entry.md5.end()))
            problems.push_back(key + ": the " + (here ? "data folder's" : "package's") + " copy is not the one listed");
    }
    return problems;
}

// Staging files and temporaries under the data folder.
inline std::vector<std::string> Leftovers(const std::filesystem::path& data) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(data)) {
        const std::string name = e.path().filename().string();
        if (name.find(".velto-unpack") != std::string::npos || name.find(".tmp-") != std::string::npos)
            found.push_back(e.path().string());
    }
    return found;
}

// The data folder's files but the manifest: path -> bytes.
inline std::map<std::string, std::string> DataFiles(const std::filesystem::path& data) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(data)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = std::filesystem::relative(e.path(), data).generic_string();
        if (rel != "velto.bytes") files[rel] = TempDir::Read(e.path());
    }
    return files;
}

}  // namespace velto_test
