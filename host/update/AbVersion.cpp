/*
 * Reads, checks and writes the binary version manifest. Both constructors hand their bytes to
 * Parese, which fills the versions and the entry map or, through Reject, empties them all and
 * records why. ReCalcMD5 and UpdateFileVersion then change entries in memory only; nothing reaches
 * the disk until Flush, which serializes through ToBytes. IsValidKey guards keys on reading,
 * updating and writing alike.
 */
#include "host/update/AbVersion.h"

#include <algorithm>
#include <system_error>

#include <utf8.h>

#include "engine/files/AtomicFile.h"
#include "engine/files/SafePath.h"
#include "host/net/BinaryStream.h"
#include "host/update/MD5Hasher.h"
#include "host/base/DebugInfo.h"

namespace VeltoEngine {
namespace fs = std::filesystem;

namespace {
// Smallest entry: a one-unit key (4 + 2), an empty digest (4), size (4),
// downloaded (1). Bounds the count a block may claim.
constexpr size_t kMinEntryBytes = 15;
// Four 4-byte fields: resource version, code version, app size and entry count.
constexpr size_t kBlockHeaderBytes = 16;
}  // namespace

AbVersion::AbVersion(const fs::path& file) : filePath(file.string()) {
    std::error_code ec;
    // A file that does not exist is no error: the manifest stays empty and parseError_ is not set.
    // The error_code overload keeps the check from throwing.
    if (!fs::exists(file, ec)) return;
    auto bytes = BinaryStream::GetFileBinaryData(file);
    if (!bytes) {
        Reject("cannot be read", 0);
        return;
    }
    allData = std::move(*bytes);
    Parese();
}

AbVersion::AbVersion(std::vector<uint8_t> data) : allData(std::move(data)) { Parese(); }

// Keys are joined to a directory in ReCalcMD5, so they must stay relative and inside it.
bool AbVersion::IsValidKey(std::string_view key) {
    return engine::IsSafeRelativePath(key) && utf8::is_valid(key.begin(), key.end());
}

// Drops entries already read, so a damaged manifest is never half used. The constant false lets
// callers return the call directly.
bool AbVersion::Reject(const std::string& why, size_t at) {
    parseError_ = "version manifest" + (filePath.empty() ? std::string() : " " + filePath) + ": " + why +
                  " at byte " + std::to_string(at);
    DebugInfo::Log(parseError_, LogLevel::Error);
    fileMD5DataList.clear();
    ResourceVersion = CodeVersion = APPSize = 0;
    return false;
}

bool AbVersion::Parese() {
    parseError_.clear();
    const std::span<const uint8_t> data(allData);
    size_t& pos = index;
    // The data may hold several blocks back to back; empty data gives no entries and counts as
    // success.
    while (pos < data.size()) {
        const size_t blockAt = pos;
        if (data.size() - pos < kBlockHeaderBytes) return Reject("data ends inside a block header", pos);
        // Dereferencing without a check relies on the header size test just above.
        const uint32_t resourceVersion = *BinaryStream::ParseUInt(data, pos);
        const uint32_t codeVersion = *BinaryStream::ParseUInt(data, pos);
        const uint32_t appSize = *BinaryStream::ParseUInt(data, pos);
        const int32_t count = *BinaryStream::ParseInt(data, pos);
        if (count < 0) return Reject("negative entry count " + std::to_string(count), blockAt + 12);
        // Dividing avoids an overflowing product and stops a huge count before reserve. With 40
        // bytes left, 40 / 15 = 2, so a count of 3 is refused.
        if (static_cast<size_t>(count) > (data.size() - pos) / kMinEntryBytes)
            return Reject("entry count " + std::to_string(count) + " is more than the data can hold", blockAt + 12);
        fileMD5DataList.reserve(fileMD5DataList.size() + static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const size_t entryAt = pos;
            auto key = BinaryStream::ParseString(data, pos);
            if (!key) return Reject("bad key length or text in entry " + std::to_string(i), entryAt);
            if (!IsValidKey(*key)) return Reject("unsafe key \"" + *key + "\"", entryAt);
            AbFileVersionData entry;
            const size_t digestAt = pos;
            auto digest = BinaryStream::ParseData(data, pos);
            if (!digest) return Reject("bad digest length for \"" + *key + "\"", digestAt);
            entry.md5 = std::move(*digest);
            auto size = BinaryStream::ParseUInt(data, pos);
            auto downloaded = BinaryStream::ParseByte(data, pos);
            if (!size || !downloaded) return Reject("data ends inside the entry \"" + *key + "\"", pos);
            entry.size = *size;
            entry.downloaded = *downloaded;
            // The map spans all blocks, so a key repeated in a later block is refused too.
            if (!fileMD5DataList.Add(std::move(*key), std::move(entry)))
                return Reject("key listed twice", entryAt);
        }
        // A later block overrides the versions; its entries join the same map.
        ResourceVersion = resourceVersion;
        CodeVersion = codeVersion;
        APPSize = appSize;
    }
    return true;
}

// Returns true when the entry was changed, which also sets ResourceVersion to 0. A false result
// covers an unknown key, a matching digest and an absent packaged file.
bool AbVersion::ReCalcMD5(const std::string& strPath, const fs::path& writeablePath) {
    AbFileVersionData* entry = fileMD5DataList.Find(strPath);
    if (!entry || !IsValidKey(strPath)) return false;
    const fs::path file = writeablePath / strPath;
    uint64_t size = 0;
    std::string why;
    auto digest = MD5Hasher::OfFile(file, &size, &why);
    if (!digest) {
        // Not on the device: normal for a packaged file, damage for a
        // downloaded one (the manifest would vouch for a file that is gone).
        if (!entry->downloaded) return false;
        DebugInfo::Log("downloaded file " + strPath + " is missing: " + why, LogLevel::Warining);
        entry->md5.clear();
        entry->size = 0;
        entry->downloaded = 0;
        ResourceVersion = 0;
        return true;
    }
    // The size test comes first so that equal never reads past a short or empty stored digest; an
    // empty one counts as a mismatch.
    if (entry->md5.size() >= digest->size() && std::equal(digest->begin(), digest->end(), entry->md5.begin()))
        return false;
    DebugInfo::Log("file " + strPath + " does not match the version manifest", LogLevel::Warining);
    entry->md5.assign(digest->begin(), digest->end());
    // The manifest holds 32 bits, so a 5 GiB file is recorded as 4294967295 bytes.
    entry->size = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
    ResourceVersion = 0;
    return true;
}

bool AbVersion::UpdateFileVersion(const std::string& key, const AbFileVersionData& value) {
    if (!IsValidKey(key)) {
        DebugInfo::Log("refusing unsafe manifest key \"" + key + "\"", LogLevel::Error);
        return false;
    }
    fileMD5DataList.Set(key, value);
    return true;
}

// Writes a single block even if several were read, with entries in map order. One entry that
// cannot be written fails the whole result.
std::optional<std::vector<uint8_t>> AbVersion::ToBytes() const {
    BinaryWriter w;
    BinaryStream::WriteUIntToBinary(w, ResourceVersion);
    BinaryStream::WriteUIntToBinary(w, CodeVersion);
    BinaryStream::WriteUIntToBinary(w, APPSize);
    // The count is stored signed, and Parese refuses negative ones.
    if (fileMD5DataList.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
    BinaryStream::WriteIntToBinary(w, static_cast<int32_t>(fileMD5DataList.size()));
    for (const auto& [key, entry] : fileMD5DataList) {
        if (!IsValidKey(key) || !BinaryStream::WriteStringToBinary(w, key) ||
            !BinaryStream::WriteDataToBinary(w, entry.md5)) {
            DebugInfo::Log("cannot write manifest entry \"" + key + "\"", LogLevel::Error);
            return std::nullopt;
        }
        BinaryStream::WriteUIntToBinary(w, entry.size);
        BinaryStream::WriteByteToBinary(w, entry.downloaded);
    }
    return w;
}

bool AbVersion::Flush(const std::string& path) {
    const std::string& target = path.empty() ? filePath : path;
    if (target.empty()) return false;
    // Serializing fully before opening the target means a bad entry leaves the existing file as it
    // was.
    auto bytes = ToBytes();
    if (!bytes) return false;
    std::string why;
    if (!engine::WriteFileAtomic(target, *bytes, &why)) {
        DebugInfo::Log("cannot write version manifest " + target + ": " + why, LogLevel::Error);
        return false;
    }
    return true;
}

}  // namespace VeltoEngine
