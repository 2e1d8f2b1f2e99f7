/*
 * Reads and writes the bundle container. Parsing checks the header, then the CRC of the index,
 * then each entry's fields and range, and hands over the entry list only if the whole index
 * passes. Payloads are checked separately, when one is read, so opening a bundle does not run a
 * CRC over its contents. The writer collects items in memory and lays them out in the same order
 * of fields, so a change to the layout must be made on both sides.
 */
#include "engine/bundle/BundleFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "engine/files/AtomicFile.h"

namespace engine {
namespace {

constexpr char kMagic[4] = {'V', 'X', 'A', 'B'};

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// The running value is passed from piece to piece, so the result equals one pass over the whole.
// Empty input gives 0.
uint32_t Crc(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt; feed large payloads in pieces.
    while (!bytes.empty()) {
        const size_t n = std::min<size_t>(bytes.size(), 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n));
        bytes.remove_prefix(n);
    }
    return static_cast<uint32_t>(crc);
}

// A cursor over a byte view that reads little-endian numbers whatever the machine's byte order. A
// read past the end returns false. The cursor never passes the end, so the subtraction in the
// length checks cannot wrap.
class Reader {
public:
    explicit Reader(std::string_view b) : b_(b) {}
    bool U8(uint8_t& v) { return Take(&v, 1); }
    bool U16(uint16_t& v) {
        uint8_t x[2];
        if (!Take(x, 2)) return false;
        // Low byte first: the bytes 0x34 0x12 give 0x1234.
        v = static_cast<uint16_t>(x[0] | x[1] << 8);
        return true;
    }
    bool U32(uint32_t& v) {
        uint8_t x[4];
        if (!Take(x, 4)) return false;
        // Each byte is widened before shifting; as a plain int, a high byte of 0x80 or more would
        // be shifted into the sign bit.
        v = uint32_t(x[0]) | uint32_t(x[1]) << 8 | uint32_t(x[2]) << 16 | uint32_t(x[3]) << 24;
        return true;
    }
    bool U64(uint64_t& v) {
        uint32_t lo, hi;
        if (!U32(lo) || !U32(hi)) return false;
        v = uint64_t(lo) | uint64_t(hi) << 32;
        return true;
    }
    bool Str(size_t n, std::string& s) {
        if (n > b_.size() - pos_) return false;
        s.assign(b_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    bool AtEnd() const { return pos_ == b_.size(); }

private:
    bool Take(void* out, size_t n) {
        if (n > b_.size() - pos_) return false;
        std::memcpy(out, b_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    std::string_view b_;
    size_t pos_ = 0;
};

void PutU16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU64(std::string& s, uint64_t v) {
    PutU32(s, static_cast<uint32_t>(v));
    PutU32(s, static_cast<uint32_t>(v >> 32));
}

}  // namespace

bool ParseBundleIndex(std::string_view file, std::vector<BundleEntry>& entries, std::string* error) {
    // Cleared first and filled only at the end, so a failed parse leaves the caller an empty list.
    entries.clear();
    if (file.size() < kBundleHeaderSize) return Fail(error, "bundle truncated: no header");
    if (std::memcmp(file.data(), kMagic, 4) != 0) return Fail(error, "not a bundle file (bad magic)");
    Reader head(file.substr(4, kBundleHeaderSize - 4));
    uint16_t version = 0, flags = 0;
    uint32_t count = 0, indexSize = 0, indexCrc = 0;
    // The results need no check: the size test above guarantees the 16 bytes that these five reads
    // take.
    head.U16(version);
    head.U16(flags);
    head.U32(count);
    head.U32(indexSize);
    head.U32(indexCrc);
    if (version != kBundleFormatVersion)
        return Fail(error, "unsupported bundle format version " + std::to_string(version));
    if (flags != 0) return Fail(error, "unsupported bundle flags");
    // Tested before the count is used to reserve memory, so a bad header cannot ask for a huge
    // allocation.
    if (count > kMaxBundleEntries) return Fail(error, "bundle lists too many entries");
    if (indexSize > file.size() - kBundleHeaderSize) return Fail(error, "bundle truncated: index past the end");
    const std::string_view index = file.substr(kBundleHeaderSize, indexSize);
    if (Crc(index) != indexCrc) return Fail(error, "bundle index is corrupt (CRC mismatch)");

    Reader r(index);
    std::set<std::pair<std::string, uint8_t>> seen;
    std::vector<BundleEntry> out;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        BundleEntry e;
        uint16_t nameLen = 0, typeLen = 0;
        uint8_t kind = 0;
        // The length limits are tested before the text is read. An empty asset name is refused,
        // while an empty type name is allowed.
        if (!r.U16(nameLen) || nameLen == 0 || nameLen > kMaxBundleNameLength || !r.Str(nameLen, e.name) ||
            !r.U8(kind) || !r.U16(typeLen) || typeLen > kMaxBundleNameLength || !r.Str(typeLen, e.typeName) ||
            !r.U64(e.offset) || !r.U64(e.size) || !r.U32(e.crc))
            return Fail(error, "bundle index entry " + std::to_string(i) + " is malformed");
        if (e.name.find('\0') != std::string::npos) return Fail(error, "bundle entry name holds a NUL");
        if (!IsKnownAssetKind(kind)) return Fail(error, "bundle entry \"" + e.name + "\" has an unknown kind");
        e.kind = static_cast<AssetKind>(kind);
        const uint64_t payloadStart = kBundleHeaderSize + uint64_t(indexSize);
        // Written with a subtraction because offset + size could overflow 64 bits. In a 100-byte
        // file, offset 90 with size 20 fails, as only 10 bytes remain. An offset inside the header
        // or index is refused too.
        if (e.offset < payloadStart || e.offset > file.size() || e.size > file.size() - e.offset)
            return Fail(error, "bundle truncated: entry \"" + e.name + "\" lies past the end");
        // The key is the exact name plus the kind, so "btn" may appear once as a texture and once
        // as a sprite. Names that differ only in letter case count as different here.
        if (!seen.emplace(e.name, kind).second)
            return Fail(error, "bundle lists \"" + e.name + "\" twice");
        out.push_back(std::move(e));
    }
    // The declared count must use up the index exactly; leftover bytes mean that the two disagree.
    if (!r.AtEnd()) return Fail(error, "bundle index has trailing bytes");
    entries = std::move(out);
    return true;
}

bool ReadBundlePayload(std::string_view file, const BundleEntry& e, std::string_view& payload, std::string* error) {
    // The range is tested again because the entry is the caller's and need not come from this
    // buffer. The payload is a view into the file, so it is valid only while those bytes stay in
    // place.
    if (e.offset > file.size() || e.size > file.size() - e.offset)
        return Fail(error, "entry \"" + e.name + "\" lies past the end");
    payload = file.substr(e.offset, e.size);
    if (Crc(payload) != e.crc) return Fail(error, "entry \"" + e.name + "\" is corrupt (CRC mismatch)");
    return true;
}

bool BundleWriter::Add(std::string name, AssetKind kind, std::string payload, std::string typeName,
                       std::string* error) {
    if (name.empty() || name.size() > kMaxBundleNameLength || name.find('\0') != std::string::npos)
        return Fail(error, "bad asset name \"" + name + "\"");
    if (typeName.size() > kMaxBundleNameLength) return Fail(error, "type name too long");
    // Compares against each item added so far, so building a bundle takes time quadratic in its
    // number of entries.
    for (auto& e : entries_)
        if (e.name == name && e.kind == kind)
            return Fail(error, "asset \"" + name + "\" added twice as " + AssetKindName(kind));
    entries_.push_back({std::move(name), kind, std::move(typeName), std::move(payload)});
    return true;
}

std::string BundleWriter::Serialize() const {
    // The index stores absolute payload offsets, so its size must be known before the first entry
    // is written. Entries named "a" and "b" without type names take 26 bytes each, so the payloads
    // start at 20 + 52 = 72; if the first is 5 bytes long, the second starts at 77.
    size_t indexSize = 0;
    for (auto& e : entries_) indexSize += 2 + e.name.size() + 1 + 2 + e.typeName.size() + 8 + 8 + 4;
    std::string index;
    index.reserve(indexSize);
    uint64_t offset = kBundleHeaderSize + indexSize;
    for (auto& e : entries_) {
        // The cast loses nothing, since Add refuses names and type names longer than 1024 bytes.
        PutU16(index, static_cast<uint16_t>(e.name.size()));
        index += e.name;
        index.push_back(static_cast<char>(e.kind));
        PutU16(index, static_cast<uint16_t>(e.typeName.size()));
        index += e.typeName;
        PutU64(index, offset);
        PutU64(index, e.payload.size());
        PutU32(index, Crc(e.payload));
        offset += e.payload.size();
    }
    std::string file(kMagic, 4);
    PutU16(file, kBundleFormatVersion);
    PutU16(file, 0);
    PutU32(file, static_cast<uint32_t>(entries_.size()));
    PutU32(file, static_cast<uint32_t>(index.size()));
    PutU32(file, Crc(index));
    // After the loop, offset has moved past the last payload and so equals the size of the
    // finished file.
    file.reserve(offset);
    file += index;
    // Must run in the same order as the index loop, or the stored offsets would point at the wrong
    // payloads.
    for (auto& e : entries_) file += e.payload;
    return file;
}

bool BundleWriter::Write(const std::string& path, std::string* error) const {
    // The temporary string lives until the call returns, so the view stays valid during the write.
    return WriteFileAtomic(path, std::string_view(Serialize()), error);
}

}  // namespace engine
