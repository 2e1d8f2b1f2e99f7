/*
 * Pins down how BigEndianUIntHelper reads and writes numbers in byte vectors. Each parse takes the
 * bytes and a start index, and the expected values show the first byte becoming the highest,
 * except in the Normal variants, which read low byte first. Bytes that are not there count as zero
 * instead of causing a failure.
 */
#include "host/net/BigEndianUIntHelper.h"

#include <gtest/gtest.h>

using VeltoEngine::BigEndianUIntHelper;
using Bytes = std::vector<uint8_t>;

TEST(BigEndianUIntHelper, ParsesBigAndLittleEndian) {
    const Bytes b{0x80, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(BigEndianUIntHelper::ParseToUInt32(b, 0), 0x80010203u);
    EXPECT_EQ(BigEndianUIntHelper::ParseToInt32(b, 0), static_cast<int32_t>(0x80010203u));
    EXPECT_EQ(BigEndianUIntHelper::ParseToUInt32(b, 1), 0x01020304u);
    EXPECT_EQ(BigEndianUIntHelper::ParseToShort(b, 0), static_cast<int16_t>(0x8001));
    EXPECT_EQ(BigEndianUIntHelper::ParseToUShort(b, 3), 0x0304);
    EXPECT_EQ(BigEndianUIntHelper::ParseToByte(b, 4), 0x04);
    // Reads the same four bytes as the check at index 1 above, so 01 02 03 04 gives 0x04030201
    // here.
    EXPECT_EQ(BigEndianUIntHelper::ParseToInt32Normal(b, 1), 0x04030201);
    EXPECT_EQ(BigEndianUIntHelper::ParseToShortNormal(b, 0), 0x0180);
}

TEST(BigEndianUIntHelper, ShortArraysFillWithZeros) {
    EXPECT_EQ(BigEndianUIntHelper::ParseToUInt32(Bytes{0x01, 0x02}, 0), 0x01020000u);
    EXPECT_EQ(BigEndianUIntHelper::ParseToInt32Normal(Bytes{0x01, 0x02}, 0), 0x0201);
    // Index 5 lies wholly past the single byte, so all four places are filled with zero.
    EXPECT_EQ(BigEndianUIntHelper::ParseToUInt32(Bytes{0x01}, 5), 0u);
    EXPECT_EQ(BigEndianUIntHelper::ParseToByte(Bytes{}, 0), 0);
}

TEST(BigEndianUIntHelper, HexTextIsReversed) {
    EXPECT_EQ(BigEndianUIntHelper::ParseToString(Bytes{0x0A, 0x1B, 0x2C}, 0, 3), "2C-1B-0A");
    // The count is cut to what remains: 9 bytes asked from index 1 leave only 1B and 2C.
    EXPECT_EQ(BigEndianUIntHelper::ParseToString(Bytes{0x0A, 0x1B, 0x2C}, 1, 9), "2C-1B");
    EXPECT_EQ(BigEndianUIntHelper::ParseToString(Bytes{0x0A}, 4, 2), "");
}

TEST(BigEndianUIntHelper, ToBytesIsBigEndian) {
    EXPECT_EQ(BigEndianUIntHelper::ToBytes(char16_t(0x91D1)), (Bytes{0x91, 0xD1}));
    EXPECT_EQ(BigEndianUIntHelper::ToBytes(int32_t(-2)), (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(BigEndianUIntHelper::ToBytes(uint32_t(0x01020304)), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(BigEndianUIntHelper::ToBytes(int16_t(0x0102)), (Bytes{1, 2}));
    EXPECT_EQ(BigEndianUIntHelper::ToBytes(uint16_t(0xFFFE)), (Bytes{0xFF, 0xFE}));
    const Bytes round = BigEndianUIntHelper::ToBytes(uint32_t(0xDEADBEEF));
    EXPECT_EQ(BigEndianUIntHelper::ParseToUInt32(round, 0), 0xDEADBEEFu);
}
