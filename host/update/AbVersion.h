#pragma once
// The version manifest ("velto.bytes"): resource version, code version and
// application package size of a content set, and per content file its MD5,
// size and whether the device's copy came from the server.
//
// Layout, all little-endian; one or more blocks back to back (we write one):
//   uint32 ResourceVersion, uint32 CodeVersion, uint32 APPSize, int32 count,
//   then per entry: int32 key bytes, key as UTF-16LE, int32 digest bytes,
//   digest, uint32 size, uint8 downloaded.
//
// The bytes come from the package, the data folder or the server, so every
// count and length is checked against what remains, and every key must be a
// safe relative path before it can name a file. A manifest that does not
// parse is empty (version 0) with the reason in ParseError(): the device
// then counts as outdated instead of failing every start.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/update/AbFileVersionData.h"

namespace VeltoEngine {

class AbVersion {
public:
    AbVersion() = default;
    // Reads and parses the file; a missing file gives an empty manifest.
    explicit AbVersion(const std::filesystem::path& file);
    explicit AbVersion(std::vector<uint8_t> data);

    AbFileVersionMap fileMD5DataList;
    std::vector<uint8_t> allData;
    size_t index = 0;
    uint32_t ResourceVersion = 0;
    uint32_t CodeVersion = 0;
    uint32_t APPSize = 0;
    std::string filePath;

    // Parses allData from index. On failure the manifest is left empty
    // (versions 0, no entries), the reason is logged and kept, and false is
    // returned.
    bool Parese();
    bool Parsed() const { return parseError_.empty(); }
    const std::string& ParseError() const { return parseError_; }

    // Self-check of one file of the data folder. A file whose digest differs
    // from the entry, or a downloaded one that is missing, marks the manifest
    // outdated (ResourceVersion 0) and the entry is set to what is on disk
    // (so the next difference fetches it again). True when it was damaged.
    bool ReCalcMD5(const std::string& strPath, const std::filesystem::path& writeablePath);
    // Replaces the entry of key or adds it; false for a key that is not a
    // safe relative path.
    bool UpdateFileVersion(const std::string& key, const AbFileVersionData& value);
    // Replaces the file (path, or filePath when empty) with this manifest
    // through a temporary file, so a failed write leaves the old one whole.
    bool Flush(const std::string& path = "");
    // One block in the layout above; none when an entry cannot be encoded.
    std::optional<std::vector<uint8_t>> ToBytes() const;

    // True when a key may name a file under the content root: valid UTF-8,
    // relative, no "..", no backslash, no drive letter.
    static bool IsValidKey(std::string_view key);

    friend bool operator>(const AbVersion& verA, const AbVersion& verB) {
        return verA.ResourceVersion > verB.ResourceVersion;
    }
    friend bool operator<(const AbVersion& verA, const AbVersion& verB) {
        return verA.ResourceVersion < verB.ResourceVersion;
    }

private:
    bool Reject(const std::string& why, size_t at);
    std::string parseError_;
};

}  // namespace VeltoEngine
