#pragma once
// Conversions between integers and big-endian bytes (the packet header is
// big-endian). Bytes missing at the end of the array count as 0, so a short
// array never reads out of bounds.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace VeltoEngine {

class BigEndianUIntHelper {
public:
    // 4 bytes big-endian; when fewer remain after offset, the bytes present
    // are the high-order ones.
    static int32_t ParseToInt32(std::span<const uint8_t> data, size_t offset);
    static uint32_t ParseToUInt32(std::span<const uint8_t> data, size_t offset);
    static int16_t ParseToShort(std::span<const uint8_t> data, size_t offset);
    static uint16_t ParseToUShort(std::span<const uint8_t> data, size_t offset);
    static uint8_t ParseToByte(std::span<const uint8_t> data, size_t offset);
    // count bytes from offset in reverse order as upper-case hex pairs joined
    // by "-" (0A 1B 2C gives "2C-1B-0A"); bytes past the end are left out.
    static std::string ParseToString(std::span<const uint8_t> data, size_t offset, size_t count);
    // 4 bytes little-endian; missing high-order bytes count as 0.
    static int32_t ParseToInt32Normal(std::span<const uint8_t> data, size_t offset);
    static int16_t ParseToShortNormal(std::span<const uint8_t> data, size_t offset);

    static std::vector<uint8_t> ToBytes(char16_t value);
    static std::vector<uint8_t> ToBytes(int32_t value);
    static std::vector<uint8_t> ToBytes(uint32_t value);
    static std::vector<uint8_t> ToBytes(int16_t value);
    static std::vector<uint8_t> ToBytes(uint16_t value);
};

}  // namespace VeltoEngine
