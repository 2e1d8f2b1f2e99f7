/*
 * Turns byte spans into integers and back through a few shared helpers, with each public method
 * fixing the width and signedness. Reads go through At, which supplies 0 for a missing byte, so
 * none of them reports that the input was short. Callers that must tell a short array from real
 * zeros have to check the length themselves. No state is kept between calls.
 */
#include "host/net/BigEndianUIntHelper.h"

namespace VeltoEngine {

namespace {

uint8_t At(std::span<const uint8_t> data, size_t offset, size_t i) {
    // Testing offset first keeps the subtraction from wrapping, and comparing i with the remainder
    // avoids an overflow in offset + i.
    return offset < data.size() && i < data.size() - offset ? data[offset + i] : 0;
}

uint64_t BigEndian(std::span<const uint8_t> data, size_t offset, int bytes) {
    uint64_t v = 0;
    // Missing bytes still shift the value: 12 34 read as four bytes gives 0x12340000.
    for (int i = 0; i < bytes; ++i) v = (v << 8) | At(data, offset, i);
    return v;
}

uint64_t LittleEndian(std::span<const uint8_t> data, size_t offset, int bytes) {
    uint64_t v = 0;
    // Here missing bytes leave the high end zero: 12 34 read as four bytes gives 0x3412.
    for (int i = 0; i < bytes; ++i) v |= uint64_t(At(data, offset, i)) << (8 * i);
    return v;
}

std::vector<uint8_t> Bytes(uint64_t v, int bytes) {
    std::vector<uint8_t> out(bytes);
    // The highest byte goes first: for two bytes the shifts are 8, then 0, so 0x1234 becomes 12
    // 34.
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
    return out;
}

}  // namespace

int32_t BigEndianUIntHelper::ParseToInt32(std::span<const uint8_t> data, size_t offset) {
    // The signed forms reinterpret the unsigned result, so FF FF FF FE gives -2.
    return static_cast<int32_t>(ParseToUInt32(data, offset));
}
uint32_t BigEndianUIntHelper::ParseToUInt32(std::span<const uint8_t> data, size_t offset) {
    return static_cast<uint32_t>(BigEndian(data, offset, 4));
}
int16_t BigEndianUIntHelper::ParseToShort(std::span<const uint8_t> data, size_t offset) {
    return static_cast<int16_t>(ParseToUShort(data, offset));
}
uint16_t BigEndianUIntHelper::ParseToUShort(std::span<const uint8_t> data, size_t offset) {
    return static_cast<uint16_t>(BigEndian(data, offset, 2));
}
uint8_t BigEndianUIntHelper::ParseToByte(std::span<const uint8_t> data, size_t offset) { return At(data, offset, 0); }

std::string BigEndianUIntHelper::ParseToString(std::span<const uint8_t> data, size_t offset, size_t count) {
    static const char kHex[] = "0123456789ABCDEF";
    size_t available = offset < data.size() ? data.size() - offset : 0;
    if (count > available) count = available;
    std::string text;
    // The test comes before the decrement because i is unsigned; a count of 0 skips the loop and
    // gives empty text.
    for (size_t i = count; i-- > 0;) {
        uint8_t b = data[offset + i];
        if (!text.empty()) text += '-';
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

int32_t BigEndianUIntHelper::ParseToInt32Normal(std::span<const uint8_t> data, size_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(LittleEndian(data, offset, 4)));
}
int16_t BigEndianUIntHelper::ParseToShortNormal(std::span<const uint8_t> data, size_t offset) {
    return static_cast<int16_t>(static_cast<uint16_t>(LittleEndian(data, offset, 2)));
}

std::vector<uint8_t> BigEndianUIntHelper::ToBytes(char16_t value) { return Bytes(value, 2); }
std::vector<uint8_t> BigEndianUIntHelper::ToBytes(int32_t value) { return Bytes(static_cast<uint32_t>(value), 4); }
std::vector<uint8_t> BigEndianUIntHelper::ToBytes(uint32_t value) { return Bytes(value, 4); }
std::vector<uint8_t> BigEndianUIntHelper::ToBytes(int16_t value) { return Bytes(static_cast<uint16_t>(value), 2); }
std::vector<uint8_t> BigEndianUIntHelper::ToBytes(uint16_t value) { return Bytes(value, 2); }

}  // namespace VeltoEngine
