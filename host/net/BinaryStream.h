#pragma once
// Field encodings of the framework's binary files: little-endian integers,
// length-prefixed byte blocks and UTF-16 strings, 16-bit fixed-point numbers
// and vectors, whole-file reads and the byte-wise XOR file cipher.
//
// Readers take the bytes and a read position by reference. Every read is
// bounds-checked: on failure it returns none and leaves the position where
// it was, so a caller can report the offset of the bad field.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine { class Transform; }

namespace VeltoEngine {

// The binary writer the encoders append to.
using BinaryWriter = std::vector<uint8_t>;

// Placement of a scene object as stored in binary files.
struct WTransform {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};
};

// A byte buffer with a read position, the in-memory stream of the encodings.
struct MemoryStream {
    std::vector<uint8_t> buffer;
    size_t position = 0;
};

class BinaryStream {
public:
    static void WriteByteToBinary(BinaryWriter& w, uint8_t value);
    static void WriteShortToBinary(BinaryWriter& w, int16_t value);
    static void WriteIntToBinary(BinaryWriter& w, int32_t value);
    static void WriteUIntToBinary(BinaryWriter& w, uint32_t value);
    // False (nothing written) when the block is longer than an int can say.
    static bool WriteDataToBinary(BinaryWriter& w, std::span<const uint8_t> data);
    // UTF-8 text in, UTF-16LE code units out. False (nothing written) for
    // text that is not valid UTF-8.
    static bool WriteStringToBinary(BinaryWriter& w, std::string_view text);
    static bool WriteMemoryStreamToBinary(BinaryWriter& w, const MemoryStream& stream);
    // Hundredths in a 16-bit field. Two-decimal values survive the float's
    // own rounding (0.53 stays 0.53); anything else truncates toward zero and
    // wraps outside -327.68..327.67. NaN, infinities and values whose
    // hundredths do not fit 32 bits write 0.
    static void WriteFloatToBinary(BinaryWriter& w, float value);
    static void WriteVector3ToBinary(BinaryWriter& w, const glm::vec3& v);
    static void WriteVector4ToBinary(BinaryWriter& w, const glm::vec4& v);
    static void WriteQuaternionToBinary(BinaryWriter& w, const glm::quat& q);  // x, y, z, w
    static void WriteWTransformToBinary(BinaryWriter& w, const WTransform& t);
    // World position, world rotation and local scale of the object.
    static void WriteTransformToBinary(BinaryWriter& w, const engine::Transform& t);

    static std::optional<uint8_t> ParseByte(std::span<const uint8_t> data, size_t& pos);
    static std::optional<int16_t> ParseShort(std::span<const uint8_t> data, size_t& pos);
    static std::optional<int32_t> ParseInt(std::span<const uint8_t> data, size_t& pos);
    static std::optional<uint32_t> ParseUInt(std::span<const uint8_t> data, size_t& pos);
    // A negative length or one past the end of the bytes fails.
    static std::optional<std::vector<uint8_t>> ParseData(std::span<const uint8_t> data, size_t& pos);
    // Fails as ParseData does, and for an odd byte count or invalid UTF-16.
    static std::optional<std::string> ParseString(std::span<const uint8_t> data, size_t& pos);
    static std::optional<MemoryStream> ParseBinaryToMemoryStream(std::span<const uint8_t> data, size_t& pos);
    static std::optional<float> ParseFloat(std::span<const uint8_t> data, size_t& pos);
    static std::optional<glm::vec3> ParseVector3(std::span<const uint8_t> data, size_t& pos);
    static std::optional<glm::vec4> ParseVector4(std::span<const uint8_t> data, size_t& pos);
    static std::optional<glm::quat> ParseQuaternion(std::span<const uint8_t> data, size_t& pos);
    static std::optional<WTransform> ParseWTransform(std::span<const uint8_t> data, size_t& pos);

    // The whole file, or none (with the reason logged) when it cannot be read.
    static std::optional<std::vector<uint8_t>> GetFileBinaryData(const std::filesystem::path& path);

    // A deciphered copy of data; the input is untouched. None for an empty
    // key or a key that is not valid UTF-8 (when data is not empty).
    static std::optional<std::vector<uint8_t>> Decryption(std::span<const uint8_t> data, std::string_view key);
    // XORs the first len bytes in place with the low bytes of the key's UTF-16
    // code units; its own inverse. keyOffset is the position of data[0] in
    // the whole enciphered stream, so a large file can be run through in
    // chunks. len <= 0 does nothing; len past the data, an empty or invalid
    // key make it return false without touching the data.
    static bool packXor(std::span<uint8_t> data, int64_t len, std::string_view key, uint64_t keyOffset = 0);
};

}  // namespace VeltoEngine
