/*
 * Covers zlib compression in memory and inflation from file to file, including damaged streams and
 * the limit on inflated size. The in-memory calls return an optional result and can fill an error
 * text, which the tests search for the kind of failure. The file tests then check that a failed
 * inflation leaves the target folder as it was.
 */
#include "host/net/ZlibUtility.h"
#include "host/net/ZipUtils.h"

#include <gtest/gtest.h>

#include "TempDir.h"

using VeltoEngine::ZlibUtility;
using velto_test::TempDir;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

namespace {
// "hello" as zlib writes it at the default level.
const Bytes kHelloStream{0x78, 0x9C, 0xCB, 0x48, 0xCD, 0xC9, 0xC9, 0x07, 0x00, 0x06, 0x2C, 0x02, 0x15};

// Repeatable data that compresses but is not constant: the low byte of i * 31 cycles every 256
// bytes, and i >> 9 alters the pattern every 512. Byte 0 is 0, while byte 512 is 0 ^ 1 = 1.
Bytes Big(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 31) ^ (i >> 9));
    return b;
}
std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }
}  // namespace

TEST(ZlibUtility, MatchesTheFixtureAndRoundTrips) {
    EXPECT_EQ(ZlibUtility::compressBytes(Bytes{'h', 'e', 'l', 'l', 'o'}), kHelloStream);
    EXPECT_EQ(ZlibUtility::deCompressBytes(kHelloStream, kHelloStream.size(), 0), (Bytes{'h', 'e', 'l', 'l', 'o'}));
    const Bytes data = Big(1 << 20);
    auto z = ZlibUtility::compressBytes(data);
    ASSERT_TRUE(z);
    Bytes framed = *z;
    // Six filler bytes stand in front of the stream. The size passed below counts them, and the
    // offset of 6 skips them.
    framed.insert(framed.begin(), 6, 0xAA);
    EXPECT_EQ(ZlibUtility::deCompressBytes(framed, framed.size(), 6), data);
    // Compressing nothing still yields a stream that inflates to nothing; a stream of zero bytes,
    // by contrast, fails as truncated in the next test.
    auto empty = ZlibUtility::compressBytes(Bytes{});
    ASSERT_TRUE(empty);
    EXPECT_EQ(ZlibUtility::deCompressBytes(*empty, empty->size(), 0), Bytes{});
}

TEST(ZlibUtility, MalformedStreamsFail) {
    const Bytes data = Big(100000);
    const Bytes z = *ZlibUtility::compressBytes(data);
    struct Case { const char* name; Bytes bytes; uint64_t cap; const char* error; };
    Bytes corrupt = z, badChecksum = z;
    for (size_t i = z.size() / 2; i < z.size() / 2 + 2; ++i) corrupt[i] ^= 0xFF;
    // Only the last byte changes. It belongs to the Adler-32 checksum that ends a zlib stream, so
    // the data itself inflates and just the final comparison fails.
    for (size_t i = z.size() - 1; i < z.size(); ++i) badChecksum[i] ^= 1;
    // Cutting 4 bytes removes exactly the checksum, which still counts as truncated. The cap of
    // 50000 is half of the 100000 bytes that z inflates to.
    const Case cases[] = {
        {"truncated", Bytes(z.begin(), z.begin() + z.size() / 2), 0, "truncated"},
        {"no trailer", Bytes(z.begin(), z.end() - 4), 0, "truncated"},
        {"bad header", Bytes{0x12, 0x34, 0x56}, 0, "inflation failed"},
        {"corrupt", corrupt, 0, "zlib"},
        {"bad checksum", badChecksum, 0, "inflation failed"},
        {"over cap", z, 50000, "cap"},
        {"empty", Bytes{}, 0, "truncated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(ZlibUtility::deCompressBytes(c.bytes, c.bytes.size(), 0, &error, c.cap));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    EXPECT_TRUE(ZlibUtility::deCompressBytes(z, z.size(), 0, nullptr, data.size()));  // exactly at the cap
    // A stated size one byte larger than the buffer must be refused, not read.
    EXPECT_FALSE(ZlibUtility::deCompressBytes(z, z.size() + 1, 0));
}

TEST(ZipUtils, InflatesFileToFile) {
    TempDir dir;
    const Bytes data = Big(300000);
    TempDir::Write(dir / "in.z", ToString(*ZlibUtility::compressBytes(data)));
    // The "out" folder does not exist yet, so the call has to create it.
    ASSERT_TRUE(ZipUtils::DecompressFile(dir / "in.z", dir / "out/file.bin"));
    EXPECT_EQ(TempDir::Read(dir / "out/file.bin"), ToString(data));
    ASSERT_TRUE(ZipUtils::DecompressFile(dir / "in.z", dir / "in.z"));  // in place
    EXPECT_EQ(TempDir::Read(dir / "in.z"), ToString(data));
}

TEST(ZipUtils, FailureLeavesOutputAlone) {
    TempDir dir;
    const Bytes z = *ZlibUtility::compressBytes(Big(300000));
    TempDir::Write(dir / "cut.z", ToString(Bytes(z.begin(), z.end() - 100)));
    TempDir::Write(dir / "out", "previous");
    std::string error;
    EXPECT_FALSE(ZipUtils::DecompressFile(dir / "cut.z", dir / "out", &error));
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    EXPECT_EQ(TempDir::Read(dir / "out"), "previous");
    EXPECT_FALSE(ZipUtils::DecompressFile(dir / "missing.z", dir / "created", &error));
    EXPECT_FALSE(fs::exists(dir / "created"));

    // The cap is shared through static calls, so it is saved here and restored straight after the
    // one call that needs it low; otherwise later tests would inherit the 1000-byte limit.
    const uint64_t saved = ZlibUtility::MaxInflatedSize();
    ZlibUtility::SetMaxInflatedSize(1000);
    TempDir::Write(dir / "big.z", ToString(z));
    EXPECT_FALSE(ZipUtils::DecompressFile(dir / "big.z", dir / "out", &error));
    ZlibUtility::SetMaxInflatedSize(saved);
    EXPECT_NE(error.find("cap"), std::string::npos) << error;
    EXPECT_EQ(TempDir::Read(dir / "out"), "previous");
    // Just cut.z, out and big.z remain, so the failed calls left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}
