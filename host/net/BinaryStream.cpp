/*
 * Encodes values by appending to a byte vector and decodes them from a span with a caller-held
 * position. Integers pass through PutLE and GetLE, and the larger encodings are built from those:
 * blocks and strings put a 32-bit byte count in front, while vectors and transforms are runs of
 * 16-bit hundredths. Nothing in the bytes names a field or its type, so a reader must parse in
 * exactly the order the writer used. The file reader and the XOR cipher work on whole byte arrays
 * beside these encodings.
 */
#include "host/net/BinaryStream.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <utf8.h>

#include "engine/core/Transform.h"
#include "host/base/DebugInfo.h"

namespace VeltoEngine {

namespace {

void PutLE(BinaryWriter& w, uint64_t v, int bytes) {
    // The lowest byte goes first, so 0x1234 in two bytes is stored as 34 12.
    for (int i = 0; i < bytes; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads `bytes` little-endian bytes at pos, or none when they are not all there.
std::optional<uint64_t> GetLE(std::span<const uint8_t> data, size_t& pos, int bytes) {
    // A position past the end must be caught first, or the subtraction would wrap to a huge
    // remainder and pass the second test.
    if (pos > data.size() || data.size() - pos < static_cast<size_t>(bytes)) return std::nullopt;
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(data[pos + i]) << (8 * i);
    // The position moves only here, after the bounds check, which is what lets the integer readers
    // leave it alone on failure.
    pos += bytes;
    return v;
}

int32_t FixedHundredths(float value) {
    // NaN and infinities are turned away before the conversion to an integer, which has no defined
    // result for them. The range test below does the same for large values.
    if (!std::isfinite(value)) return 0;
    double h = double(value) * 100.0;
    if (!(std::fabs(h) < 2147483648.0)) return 0;
    // A two-decimal value sits a float rounding error off a whole number of
    // hundredths (0.53f is 52.99999...): snap it there before truncating.
    double nearest = std::nearbyint(h);
    // The tolerance scales with the value. For 0.53f the gap to 53 is about 0.000003, within
    // 0.000053, so 53 is stored. For 0.537 the gap to 54 is 0.3, so it falls through and truncates
    // to 53.
    if (std::fabs(h - nearest) <= std::fabs(h) * 1e-6) return static_cast<int32_t>(nearest);
    return static_cast<int32_t>(std::trunc(h));
}

bool ToUtf16(std::string_view text, std::u16string& out) {
    try {
        // The checked conversion throws on malformed UTF-8. Turning that into false here lets
        // callers refuse the text before they write or change anything.
        out = utf8::utf8to16(text);
        return true;
    } catch (const utf8::exception&) {
        return false;
    }
}

}  // namespace

void BinaryStream::WriteByteToBinary(BinaryWriter& w, uint8_t value) { w.push_back(value); }
void BinaryStream::WriteShortToBinary(BinaryWriter& w, int16_t value) { PutLE(w, static_cast<uint16_t>(value), 2); }
void BinaryStream::WriteIntToBinary(BinaryWriter& w, int32_t value) { PutLE(w, static_cast<uint32_t>(value), 4); }
void BinaryStream::WriteUIntToBinary(BinaryWriter& w, uint32_t value) { PutLE(w, value, 4); }

bool BinaryStream::WriteDataToBinary(BinaryWriter& w, std::span<const uint8_t> data) {
    // The size is tested before the prefix goes out, so a refused block leaves the writer as it
    // was.
    if (data.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    WriteIntToBinary(w, static_cast<int32_t>(data.size()));
    w.insert(w.end(), data.begin(), data.end());
    return true;
}

bool BinaryStream::WriteStringToBinary(BinaryWriter& w, std::string_view text) {
    std::u16string units;
    if (!ToUtf16(text, units)) return false;
    // The limit is half of the int range because the prefix counts bytes, not code units: "ab" is
    // stored as the length 4 followed by 61 00 62 00.
    if (units.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2)) return false;
    WriteIntToBinary(w, static_cast<int32_t>(units.size() * 2));
    for (char16_t u : units) PutLE(w, u, 2);
    return true;
}

bool BinaryStream::WriteMemoryStreamToBinary(BinaryWriter& w, const MemoryStream& stream) {
    // The whole buffer is written whatever the stream's read position is.
    return WriteDataToBinary(w, stream.buffer);
}

void BinaryStream::WriteFloatToBinary(BinaryWriter& w, float value) {
    // Only the low 16 bits are kept, which causes the wrap: 327.68 becomes 32768 hundredths and
    // reads back as -327.68.
    WriteShortToBinary(w, static_cast<int16_t>(static_cast<uint16_t>(FixedHundredths(value) & 0xFFFF)));
}

void BinaryStream::WriteVector3ToBinary(BinaryWriter& w, const glm::vec3& v) {
    WriteFloatToBinary(w, v.x);
    WriteFloatToBinary(w, v.y);
    WriteFloatToBinary(w, v.z);
}

void BinaryStream::WriteVector4ToBinary(BinaryWriter& w, const glm::vec4& v) {
    WriteFloatToBinary(w, v.x);
    WriteFloatToBinary(w, v.y);
    WriteFloatToBinary(w, v.z);
    WriteFloatToBinary(w, v.w);
}

void BinaryStream::WriteQuaternionToBinary(BinaryWriter& w, const glm::quat& q) {
    // The stored order is x, y, z, w; ParseQuaternion and ParseWTransform rely on w being last.
    WriteFloatToBinary(w, q.x);
    WriteFloatToBinary(w, q.y);
    WriteFloatToBinary(w, q.z);
    WriteFloatToBinary(w, q.w);
}

void BinaryStream::WriteWTransformToBinary(BinaryWriter& w, const WTransform& t) {
    // Ten fields of two bytes make 20 bytes in all. ParseWTransform picks them out by index, so
    // order and count must change in both places together.
    WriteVector3ToBinary(w, t.position);
    WriteQuaternionToBinary(w, t.rotation);
    WriteVector3ToBinary(w, t.localScale);
}

void BinaryStream::WriteTransformToBinary(BinaryWriter& w, const engine::Transform& t) {
    WriteWTransformToBinary(w, WTransform{t.position(), t.rotation(), t.localScale});
}

std::optional<uint8_t> BinaryStream::ParseByte(std::span<const uint8_t> data, size_t& pos) {
    auto v = GetLE(data, pos, 1);
    if (!v) return std::nullopt;
    return static_cast<uint8_t>(*v);
}

std::optional<int16_t> BinaryStream::ParseShort(std::span<const uint8_t> data, size_t& pos) {
    auto v = GetLE(data, pos, 2);
    if (!v) return std::nullopt;
    return static_cast<int16_t>(static_cast<uint16_t>(*v));
}

std::optional<int32_t> BinaryStream::ParseInt(std::span<const uint8_t> data, size_t& pos) {
    auto v = GetLE(data, pos, 4);
    if (!v) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(*v));
}

std::optional<uint32_t> BinaryStream::ParseUInt(std::span<const uint8_t> data, size_t& pos) {
    auto v = GetLE(data, pos, 4);
    if (!v) return std::nullopt;
    return static_cast<uint32_t>(*v);
}

std::optional<std::vector<uint8_t>> BinaryStream::ParseData(std::span<const uint8_t> data, size_t& pos) {
    // Parsing advances a copy, so pos still points at the length field if the length or the block
    // turns out bad.
    size_t at = pos;
    auto n = ParseInt(data, at);
    // The order of the tests matters: once ParseInt has succeeded, at is within the data and the
    // subtraction cannot wrap, and the cast is reached only for a length that is not negative.
    if (!n || *n < 0 || data.size() - at < static_cast<size_t>(*n)) return std::nullopt;
    std::vector<uint8_t> block(data.begin() + at, data.begin() + at + *n);
    pos = at + *n;
    return block;
}

std::optional<std::string> BinaryStream::ParseString(std::span<const uint8_t> data, size_t& pos) {
    size_t at = pos;
    auto n = ParseInt(data, at);
    // The prefix is a byte count, so an odd one cannot hold whole UTF-16 units.
    if (!n || *n < 0 || *n % 2 != 0 || data.size() - at < static_cast<size_t>(*n)) return std::nullopt;
    const size_t count = static_cast<size_t>(*n) / 2;
    // Keys and names are mostly ASCII: those need no conversion.
    bool ascii = true;
    // A unit is ASCII when its low byte is below 0x80 and its high byte is 0. The scan stops at
    // the first other unit, and an empty string counts as ASCII.
    for (size_t i = 0; i < count && ascii; ++i) ascii = data[at + 2 * i] < 0x80 && data[at + 2 * i + 1] == 0;
    if (ascii) {
        std::string text(count, '\0');
        for (size_t i = 0; i < count; ++i) text[i] = static_cast<char>(data[at + 2 * i]);
        pos = at + *n;
        return text;
    }
    std::u16string units(count, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[at + 2 * i] | (data[at + 2 * i + 1] << 8));
    std::string text;
    try {
        // An unpaired surrogate makes the conversion throw; pos has not moved yet, so the caller
        // can still report where the field starts.
        text = utf8::utf16to8(units);
    } catch (const utf8::exception&) {
        return std::nullopt;
    }
    pos = at + *n;
    return text;
}

std::optional<MemoryStream> BinaryStream::ParseBinaryToMemoryStream(std::span<const uint8_t> data, size_t& pos) {
    auto block = ParseData(data, pos);
    if (!block) return std::nullopt;
    // The new stream takes over the block without copying it and starts reading at its beginning.
    return MemoryStream{std::move(*block), 0};
}

std::optional<float> BinaryStream::ParseFloat(std::span<const uint8_t> data, size_t& pos) {
    auto s = ParseShort(data, pos);
    if (!s) return std::nullopt;
    // The sign survives the trip: -53 hundredths give -0.53.
    return static_cast<float>(*s) / 100.0f;
}

namespace {
// Reads n fixed-point floats, all or none.
template <size_t N>
bool ParseFloats(std::span<const uint8_t> data, size_t& pos, float (&out)[N]) {
    // Checking all 2 * N bytes at once means that no ParseFloat below can return none, which makes
    // the dereference valid and keeps pos from stopping halfway.
    if (pos > data.size() || data.size() - pos < 2 * N) return false;
    for (size_t i = 0; i < N; ++i) out[i] = *BinaryStream::ParseFloat(data, pos);
    return true;
}
}  // namespace

std::optional<glm::vec3> BinaryStream::ParseVector3(std::span<const uint8_t> data, size_t& pos) {
    float f[3];
    if (!ParseFloats(data, pos, f)) return std::nullopt;
    return glm::vec3(f[0], f[1], f[2]);
}

std::optional<glm::vec4> BinaryStream::ParseVector4(std::span<const uint8_t> data, size_t& pos) {
    float f[4];
    if (!ParseFloats(data, pos, f)) return std::nullopt;
    return glm::vec4(f[0], f[1], f[2], f[3]);
}

std::optional<glm::quat> BinaryStream::ParseQuaternion(std::span<const uint8_t> data, size_t& pos) {
    float f[4];
    if (!ParseFloats(data, pos, f)) return std::nullopt;
    return glm::quat(f[3], f[0], f[1], f[2]);  // glm takes w first
}

std::optional<WTransform> BinaryStream::ParseWTransform(std::span<const uint8_t> data, size_t& pos) {
    float f[10];
    if (!ParseFloats(data, pos, f)) return std::nullopt;
    WTransform t;
    t.position = glm::vec3(f[0], f[1], f[2]);
    // Fields 3 to 6 hold x, y, z, w, so w is f[6] and goes first into the constructor.
    t.rotation = glm::quat(f[6], f[3], f[4], f[5]);
    t.localScale = glm::vec3(f[7], f[8], f[9]);
    return t;
}

std::optional<std::vector<uint8_t>> BinaryStream::GetFileBinaryData(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        DebugInfo::Log("cannot open " + path.string() + ": " + std::strerror(errno), LogLevel::Error);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    std::error_code ec;
    auto expected = std::filesystem::file_size(path, ec);
    // The file size is only a hint for the allocation; the read loop decides how many bytes are
    // returned, even when the size cannot be had.
    if (!ec) bytes.reserve(static_cast<size_t>(expected));
    uint8_t chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    // A read of 0 bytes means either the end or an error, and ferror tells them apart. errno is
    // saved on the next line because fclose may change it.
    bool failed = std::ferror(f) != 0;
    int err = errno;
    std::fclose(f);
    if (failed) {
        DebugInfo::Log("cannot read " + path.string() + ": " + std::strerror(err), LogLevel::Error);
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::vector<uint8_t>> BinaryStream::Decryption(std::span<const uint8_t> data, std::string_view key) {
    std::vector<uint8_t> copy(data.begin(), data.end());
    // XOR undoes itself, so the enciphering routine also deciphers. Empty data succeeds even with
    // an unusable key, since packXor returns before looking at the key.
    if (!packXor(copy, static_cast<int64_t>(copy.size()), key)) return std::nullopt;
    return copy;
}

bool BinaryStream::packXor(std::span<uint8_t> data, int64_t len, std::string_view key, uint64_t keyOffset) {
    // This test must precede the cast below, which would turn a negative length into a huge one.
    if (len <= 0) return true;
    if (static_cast<uint64_t>(len) > data.size()) return false;
    std::u16string units;
    if (key.empty() || !ToUtf16(key, units) || units.empty()) return false;
    const size_t n = units.size();
    // Starts in the key where the previous chunk left off: with a key of 3 units and a keyOffset
    // of 7, the first byte uses unit 1.
    size_t k = static_cast<size_t>(keyOffset % n);
    for (int64_t p = 0; p < len; ++p) {
        // Only the low byte of a unit counts, so U+0141 acts like 0x41.
        data[static_cast<size_t>(p)] ^= static_cast<uint8_t>(units[k] & 0xFF);
        if (++k == n) k = 0;
    }
    return true;
}

}  // namespace VeltoEngine
