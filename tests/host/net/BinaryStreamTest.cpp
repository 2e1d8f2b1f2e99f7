/*
 * Fixes the byte layout that BinaryStream writes and reads: little-endian integers,
 * length-prefixed data and UTF-16 text, and floats stored as signed 16-bit hundredths. Writers
 * append to a BinaryWriter, while parsers take the bytes plus a position that they advance only on
 * success. Values therefore have to be read back in the order they were written, and many tests
 * end by comparing the position with the size. The last tests cover the repeating-key XOR and
 * whole-file reads.
 */
#include "host/net/BinaryStream.h"

#include <cmath>
#include <gtest/gtest.h>

#include "TempDir.h"

using VeltoEngine::BinaryStream;
using VeltoEngine::BinaryWriter;
using Bytes = std::vector<uint8_t>;

namespace {

// Gives the two stored bytes for one float, so that tests can compare the encoding itself and not
// just the value read back.
Bytes FloatBytes(float v) {
    BinaryWriter w;
    BinaryStream::WriteFloatToBinary(w, v);
    return w;
}

}  // namespace

TEST(BinaryStream, IntegersAreLittleEndian) {
    BinaryWriter w;
    BinaryStream::WriteByteToBinary(w, 0xAB);
    BinaryStream::WriteShortToBinary(w, -2);
    BinaryStream::WriteIntToBinary(w, 0x01020304);
    BinaryStream::WriteUIntToBinary(w, 0xFFFFFFFEu);
    // The sizes are 1, 2, 4 and 4 bytes, 11 in all, with no padding between them. The short -2 is
    // 0xFFFE and goes out as FE FF.
    EXPECT_EQ(w, (Bytes{0xAB, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF}));
    size_t pos = 0;
    EXPECT_EQ(BinaryStream::ParseByte(w, pos), 0xAB);
    EXPECT_EQ(BinaryStream::ParseShort(w, pos), -2);
    EXPECT_EQ(BinaryStream::ParseInt(w, pos), 0x01020304);
    EXPECT_EQ(BinaryStream::ParseUInt(w, pos), 0xFFFFFFFEu);
    EXPECT_EQ(pos, w.size());
}

TEST(BinaryStream, StringIsUtf16BlockCountedInBytes) {
    BinaryWriter w;
    ASSERT_TRUE(BinaryStream::WriteStringToBinary(w, "ab"));
    // The prefix counts bytes, not characters: two UTF-16 units make 4. The second string has
    // three BMP units and a surrogate pair, so its prefix is 10.
    EXPECT_EQ(w, (Bytes{0x04, 0, 0, 0, 0x61, 0, 0x62, 0}));
    ASSERT_TRUE(BinaryStream::WriteStringToBinary(w, "金币 \xF0\x9F\x8E\xB2"));  // BMP and a surrogate pair
    size_t pos = 0;
    EXPECT_EQ(BinaryStream::ParseString(w, pos), "ab");
    EXPECT_EQ(BinaryStream::ParseString(w, pos), "金币 \xF0\x9F\x8E\xB2");
    EXPECT_EQ(pos, w.size());
    EXPECT_FALSE(BinaryStream::WriteStringToBinary(w, "\xC3("));  // invalid UTF-8 writes nothing
}

TEST(BinaryStream, DataAndMemoryStreamRoundTrip) {
    BinaryWriter w;
    ASSERT_TRUE(BinaryStream::WriteDataToBinary(w, Bytes{1, 2, 3}));
    // The stream's position of 1 has no effect on what is written: both bytes go out, and the
    // parsed stream starts at position 0.
    ASSERT_TRUE(BinaryStream::WriteMemoryStreamToBinary(w, {Bytes{9, 8}, 1}));
    ASSERT_TRUE(BinaryStream::WriteDataToBinary(w, Bytes{}));
    size_t pos = 0;
    EXPECT_EQ(BinaryStream::ParseData(w, pos), (Bytes{1, 2, 3}));
    auto ms = BinaryStream::ParseBinaryToMemoryStream(w, pos);
    ASSERT_TRUE(ms);
    EXPECT_EQ(ms->buffer, (Bytes{9, 8}));
    EXPECT_EQ(ms->position, 0u);
    // Empty data is still a value with a length in front, so parsing yields an empty vector and
    // not a failure.
    EXPECT_EQ(BinaryStream::ParseData(w, pos), Bytes{});
    EXPECT_EQ(pos, w.size());
}

// Hundredths are cut toward zero, not rounded: 1.234 becomes 123 (0x7B) and -0.019 becomes -1 (FF
// FF). Values whose hundredths fit 32 bits but not 16 wrap around, while NaN, infinity and larger
// values are stored as 0.
TEST(BinaryStream, FixedPointFloats) {
    struct Case { float in; Bytes bytes; float back; };
    const Case cases[] = {
        {1.234f, {0x7B, 0x00}, 1.23f},
        {-0.019f, {0xFF, 0xFF}, -0.01f},
        {400.0f, {0x40, 0x9C}, -255.36f},  // 40,000 hundredths wrap to -25,536
        {0.53f, {0x35, 0x00}, 0.53f},      // float 0.53 is 0.52999..., still 53 hundredths
        {-0.53f, {0xCB, 0xFF}, -0.53f},
        {327.67f, {0xFF, 0x7F}, 327.67f},
        {-327.68f, {0x00, 0x80}, -327.68f},
        {0.0f, {0x00, 0x00}, 0.0f},
        {NAN, {0x00, 0x00}, 0.0f},
        {INFINITY, {0x00, 0x00}, 0.0f},
        {1e30f, {0x00, 0x00}, 0.0f},  // hundredths do not fit 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        Bytes b = FloatBytes(c.in);
        EXPECT_EQ(b, c.bytes);
        size_t pos = 0;
        auto back = BinaryStream::ParseFloat(b, pos);
        ASSERT_TRUE(back);
        EXPECT_FLOAT_EQ(*back, c.back);
    }
    // Every two-decimal value in range survives a round trip.
    for (int h = -32768; h <= 32767; ++h) {
        // Many of these quotients have no exact float form and may land just below the hundredth,
        // so plain truncation would lose one. The loop covers the full 16-bit range to catch that.
        float v = static_cast<float>(h) / 100.0f;
        Bytes b = FloatBytes(v);
        // The cast brings the sign back: FF FF joins to 65535, which becomes -1.
        ASSERT_EQ(static_cast<int16_t>(b[0] | (b[1] << 8)), h) << v;
    }
}

TEST(BinaryStream, VectorsAndTransformRoundTrip) {
    VeltoEngine::WTransform t;
    t.position = {1.5f, -2.25f, 3.0f};
    t.rotation = glm::quat(0.5f, 0.1f, 0.2f, 0.3f);  // w first in glm
    t.localScale = {1.0f, 2.0f, 0.5f};
    BinaryWriter w;
    BinaryStream::WriteWTransformToBinary(w, t);
    // Three position, four rotation and three scale values at 2 bytes each make 20.
    ASSERT_EQ(w.size(), 20u);
    // Quaternion goes out as x, y, z, w.
    EXPECT_EQ(w[6], 10);
    // Rotation starts at byte 6 after the position, so its fourth value, w, sits at 12; 0.5 is
    // stored as 50.
    EXPECT_EQ(w[12], 50);
    // A vector placed right after the transform shows that the transform parser stops at exactly
    // byte 20.
    BinaryStream::WriteVector4ToBinary(w, {1, 2, 3, 4});
    size_t pos = 0;
    auto back = BinaryStream::ParseWTransform(w, pos);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->position, t.position);
    EXPECT_FLOAT_EQ(back->rotation.w, 0.5f);
    EXPECT_FLOAT_EQ(back->rotation.x, 0.1f);
    EXPECT_EQ(back->localScale, t.localScale);
    EXPECT_EQ(BinaryStream::ParseVector4(w, pos), glm::vec4(1, 2, 3, 4));
}

TEST(BinaryStream, MalformedReadsFailAndKeepPosition) {
    // Each case holds bytes that its reader must refuse. The cut vector and transform matter most
    // for the position: their first parts can be read, so a parser that moved the caller's
    // position field by field would leave it in the middle. The lone surrogate is the unit 0xD800
    // with no partner.
    struct Case { const char* name; Bytes bytes; std::function<bool(const Bytes&, size_t&)> read; };
    auto data = [](const Bytes& b, size_t& p) { return BinaryStream::ParseData(b, p).has_value(); };
    auto str = [](const Bytes& b, size_t& p) { return BinaryStream::ParseString(b, p).has_value(); };
    const Case cases[] = {
        {"short past end", {0x01}, [](const Bytes& b, size_t& p) { return BinaryStream::ParseShort(b, p).has_value(); }},
        {"int past end", {1, 2, 3}, [](const Bytes& b, size_t& p) { return BinaryStream::ParseInt(b, p).has_value(); }},
        {"data negative length", {0xFF, 0xFF, 0xFF, 0xFF, 1}, data},
        {"data longer than bytes", {5, 0, 0, 0, 1, 2}, data},
        {"data huge length", {0xFF, 0xFF, 0xFF, 0x7F}, data},
        {"string odd length", {3, 0, 0, 0, 0x61, 0, 0x62}, str},
        {"string lone surrogate", {2, 0, 0, 0, 0x00, 0xD8}, str},
        {"vector3 cut", {1, 0, 2, 0, 3}, [](const Bytes& b, size_t& p) { return BinaryStream::ParseVector3(b, p).has_value(); }},
        {"transform cut", Bytes(19, 0), [](const Bytes& b, size_t& p) { return BinaryStream::ParseWTransform(b, p).has_value(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t pos = 0;
        EXPECT_FALSE(c.read(c.bytes, pos));
        EXPECT_EQ(pos, 0u);
    }
    // A start beyond the end must also be refused. With unsigned sizes, a check written as size
    // minus position would wrap here to a huge number.
    size_t past = 10;
    EXPECT_FALSE(BinaryStream::ParseByte(Bytes{1}, past));
    EXPECT_EQ(past, 10u);
}

TEST(BinaryStream, CipherIsItsOwnInverse) {
    const std::string key = "abcd123456";
    Bytes plain(1000);
    // The cast keeps the low 8 bits, so the pattern wraps: index 37 gives 259, stored as 3.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7);
    auto enc = BinaryStream::Decryption(plain, key);
    ASSERT_TRUE(enc);
    EXPECT_NE(*enc, plain);
    EXPECT_EQ((*enc)[0], plain[0] ^ 'a');
    EXPECT_EQ((*enc)[11], plain[11] ^ 'b');  // key repeats every 10 bytes
    EXPECT_EQ(BinaryStream::Decryption(*enc, key), plain);

    // Chunked deciphering with the stream offset matches the whole-buffer form.
    Bytes chunked = *enc;
    std::span<uint8_t> all(chunked);
    ASSERT_TRUE(BinaryStream::packXor(all.subspan(0, 333), 333, key, 0));
    // The last argument is where the chunk lies in the whole stream. 333 % 10 is 3, so this chunk
    // must begin with key byte 'd'; starting again at 'a' would garble everything after the first
    // chunk.
    ASSERT_TRUE(BinaryStream::packXor(all.subspan(333), 667, key, 333));
    EXPECT_EQ(chunked, plain);

    // Refused calls must leave the data untouched, which the final comparison checks.
    Bytes some{1, 2, 3};
    EXPECT_FALSE(BinaryStream::packXor(some, 3, ""));
    EXPECT_FALSE(BinaryStream::packXor(some, 4, key));  // past the data
    EXPECT_TRUE(BinaryStream::packXor(some, 0, ""));    // nothing to do
    EXPECT_EQ(some, (Bytes{1, 2, 3}));
}

TEST(BinaryStream, WholeFileRead) {
    velto_test::TempDir dir;
    // The explicit length of 3 is needed because a string built from the bare literal would end at
    // its leading zero byte.
    velto_test::TempDir::Write(dir / "f.bin", std::string("\x00\x01\x02", 3));
    EXPECT_EQ(BinaryStream::GetFileBinaryData(dir / "f.bin"), (Bytes{0, 1, 2}));
    EXPECT_FALSE(BinaryStream::GetFileBinaryData(dir / "missing.bin"));
    EXPECT_FALSE(BinaryStream::GetFileBinaryData(dir.path()));  // a folder
}
