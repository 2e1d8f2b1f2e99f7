/*
 * Checks LZMAUtility on memory buffers and on files, using the .lzma container: one properties
 * byte, four bytes of dictionary size, eight of unpacked length, then the coded data. Helpers
 * build repeatable sample data and overwrite header bytes, so each damaged container differs from
 * a good one in a known way. The file tests also count directory entries, because a finished or
 * failed call must leave no temporary file behind. The size limits are shared by the whole
 * process, so a test that changes them has to restore them.
 */
#include "host/net/LZMAUtility.h"

#include <gtest/gtest.h>

#include <random>

#include "TempDir.h"
#include "engine/core/Log.h"

using VeltoEngine::LZMALimits;
using VeltoEngine::LZMAUtility;
using velto_test::TempDir;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

namespace {

// The fixed seed gives the same bytes on each run. Ten equally likely symbols need about 3.3 bits
// each, so the data can shrink to a little over 40 percent.
Bytes Sample(size_t n, unsigned seed = 1) {
    std::mt19937 rng(seed);
    Bytes b(n);
    // Compressible but not trivial: words from a small alphabet.
    for (auto& c : b) c = "abcdefgh \n"[rng() % 10];
    return b;
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Restores the default caps after each test that changes them.
struct LimitsGuard {
    // Saved when the guard is constructed, so the guard must be declared before SetLimits is
    // called.
    LZMALimits saved = LZMAUtility::Limits();
    ~LimitsGuard() { LZMAUtility::SetLimits(saved); }
};

// Must match the content of the stored fixture exactly; a change to this text means making that
// fixture again.
std::string FixtureText() {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "coin toss, dice, finger guessing " + std::to_string(i) + "\n";
    return text;
}

Bytes Container(const Bytes& data) {
    auto c = LZMAUtility::CompressToStream(data);
    EXPECT_TRUE(c);
    // A failed compression is recorded as a test failure and then yields empty bytes, so the
    // optional is never read without a value.
    return c.value_or(Bytes{});
}

void SetDeclaredLength(Bytes& c, uint64_t v) {
    // The length is stored low byte first in bytes 5 to 12: 6000 is 0x1770 and becomes 70 17
    // followed by zeros.
    for (int i = 0; i < 8; ++i) c[5 + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

TEST(LZMAUtility, EmptyInputRoundTrips) {
    Bytes c = Container({});
    // 13 is the full header, 1 + 4 + 8 bytes.
    ASSERT_GE(c.size(), 13u);
    // The byte packs the three settings as (pb * 5 + lp) * 9 + lc, so (2 * 5 + 0) * 9 + 3 = 93 =
    // 0x5D.
    EXPECT_EQ(c[0], 0x5D);  // lc=3 lp=0 pb=2, the encoder's defaults
    EXPECT_EQ(Bytes(c.begin() + 5, c.begin() + 13), Bytes(8, 0));
    auto back = LZMAUtility::DecompressToStream(c, c.size(), 0);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->empty());
}

TEST(LZMAUtility, HeaderStatesTheLengthAndDataRoundTrips) {
    const Bytes data = Sample(300000);
    Bytes c = Container(data);
    uint64_t declared = 0;
    for (int i = 0; i < 8; ++i) declared |= uint64_t(c[5 + i]) << (8 * i);
    EXPECT_EQ(declared, data.size());
    EXPECT_LT(c.size(), data.size() / 2);
    EXPECT_EQ(LZMAUtility::DecompressToStream(c, c.size(), 0), data);
}

TEST(LZMAUtility, ReadsContainerAfterAHeaderOfOtherBytes) {
    const Bytes data = ToBytes("packet body packet body packet body");
    Bytes framed{1, 2, 3, 4, 5, 6};
    Bytes c = Container(data);
    framed.insert(framed.end(), c.begin(), c.end());
    framed.push_back(0xEE);  // trailing bytes outside the range
    // The second argument is the end index in the buffer, not a length, and the third is the
    // start. Size minus one leaves out the trailing 0xEE, and 6 skips the leading bytes.
    EXPECT_EQ(LZMAUtility::DecompressToStream(framed, framed.size() - 1, 6), data);
}

TEST(LZMAUtility, ReadsContainerWithoutEndMarker) {
    // Made by an encoder that relies on the stated length and writes no end
    // marker, as other LZMA tools do.
    auto fixture = fs::path(VELTO_SOURCE_DIR) / "tests/host/net/fixtures/known_size_no_end_marker.lzma";
    Bytes c = ToBytes(TempDir::Read(fixture));
    // Confirms that the fixture was read whole before its decoding is judged.
    ASSERT_EQ(c.size(), 100u);
    auto back = LZMAUtility::DecompressToStream(c, c.size(), 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(ToString(*back), FixtureText());
}

TEST(LZMAUtility, MalformedContainersFailCleanly) {
    LimitsGuard guard;
    // Allows 1 MiB of output and a 16 MiB dictionary, low enough for the cases below to go over by
    // changing the header alone.
    LZMAUtility::SetLimits({uint64_t(1) << 20, uint32_t(1) << 24});
    const Bytes good = Container(Sample(5000));
    struct Case { const char* name; std::function<void(Bytes&)> damage; const char* error; };
    // The header cases sit at or just past a limit. 225 is 5 * 5 * 9, one more than the largest
    // valid properties byte; 4 + 9 * 1 means lc=4 and lp=1, whose sum of 5 is over 4; and 0x08 in
    // the top dictionary byte means 128 MiB. The two wrong lengths, 6000 and 100, surround the
    // true 5000, so the decoder has to notice both too little and too much output.
    const Case cases[] = {
        {"empty", [](Bytes& c) { c.clear(); }, "header"},
        {"cut header", [](Bytes& c) { c.resize(12); }, "header"},
        {"properties byte too large", [](Bytes& c) { c[0] = 225; }, "properties byte"},
        {"lc+lp over 4", [](Bytes& c) { c[0] = 4 + 9 * 1; }, "lc=4"},
        {"dictionary over cap", [](Bytes& c) { c[1] = 0; c[2] = 0; c[3] = 0; c[4] = 0x08; }, "dictionary"},
        {"unknown length without an end marker", [](Bytes& c) { SetDeclaredLength(c, ~uint64_t(0)); }, "end marker"},
        {"negative length", [](Bytes& c) { SetDeclaredLength(c, uint64_t(1) << 63); }, "negative"},
        {"length over cap", [](Bytes& c) { SetDeclaredLength(c, (uint64_t(1) << 20) + 1); }, "cap"},
        {"length larger than data", [](Bytes& c) { SetDeclaredLength(c, 6000); }, "LZMA"},
        {"length smaller than data", [](Bytes& c) { SetDeclaredLength(c, 100); }, "LZMA"},
        {"truncated data", [](Bytes& c) { c.resize(c.size() / 2); }, "truncated"},
        {"corrupt data", [](Bytes& c) { for (size_t i = 20; i < c.size(); i += 7) c[i] ^= 0x55; }, "LZMA"},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        // Each case damages a fresh copy, so no damage carries over to the next one.
        Bytes c = good;
        cs.damage(c);
        std::string error;
        engine::ScopedLogCapture log;
        EXPECT_FALSE(LZMAUtility::DecompressToStream(c, c.size(), 0, &error));
        EXPECT_NE(error.find(cs.error), std::string::npos) << error;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "LZMA"));
    }
    std::string error;
    // An end index beyond the buffer and a start index beyond the end are both refused.
    EXPECT_FALSE(LZMAUtility::DecompressToStream(good, good.size() + 1, 0, &error));
    EXPECT_FALSE(LZMAUtility::DecompressToStream(good, good.size(), good.size() + 1, &error));
}

TEST(LZMAUtility, FilesStreamAndReplaceInPlace) {
    TempDir dir;
    const Bytes data = Sample(700000, 7);  // several coder chunks
    TempDir::Write(dir / "f.bin", ToString(data));
    // Input and output are the same path, so the input must be read to its end before the result
    // takes its place.
    auto length = LZMAUtility::CompressToFile(dir / "f.bin", dir / "f.bin");
    ASSERT_TRUE(length);
    EXPECT_EQ(*length, fs::file_size(dir / "f.bin"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);  // no temp left
    Bytes c = ToBytes(TempDir::Read(dir / "f.bin"));
    EXPECT_EQ(LZMAUtility::DecompressToStream(c, c.size(), 0), data);

    uint64_t tapped = 0;
    // The callback sees the unpacked bytes as they pass, and its true result lets the decode go
    // on.
    ASSERT_TRUE(LZMAUtility::DecompressFileToFile(dir / "f.bin", dir / "f.bin", nullptr,
                                                  [&](std::span<const uint8_t> b) { tapped += b.size(); return true; }));
    EXPECT_EQ(ToBytes(TempDir::Read(dir / "f.bin")), data);
    EXPECT_EQ(tapped, data.size());

    // The folder "sub" does not exist yet, so the call has to create it.
    ASSERT_TRUE(LZMAUtility::DecompressToFile(c, dir / "sub/out.bin"));
    EXPECT_EQ(ToBytes(TempDir::Read(dir / "sub/out.bin")), data);
}

TEST(LZMAUtility, FailedFileDecodeLeavesTargetAlone) {
    TempDir dir;
    TempDir::Write(dir / "target", "old content");
    Bytes c = Container(Sample(100000));
    // Only the tail is cut off, so the failure can come after much of the output has been
    // produced. The target must still keep its old content.
    c.resize(c.size() - 10);
    std::string error;
    EXPECT_FALSE(LZMAUtility::DecompressToFile(c, dir / "target", &error));
    EXPECT_EQ(TempDir::Read(dir / "target"), "old content");
    // A missing input creates nothing.
    EXPECT_FALSE(LZMAUtility::DecompressFileToFile(dir / "missing", dir / "new", &error));
    EXPECT_FALSE(LZMAUtility::CompressToFile(dir / "missing", dir / "new", &error));
    EXPECT_FALSE(fs::exists(dir / "new"));
    // A sink that refuses stops the decode as a failure.
    EXPECT_FALSE(LZMAUtility::DecompressToFile(Container(Sample(10)), dir / "target", &error,
                                               [](std::span<const uint8_t>) { return false; }));
    EXPECT_EQ(TempDir::Read(dir / "target"), "old content");
    // Only the target remains: the failed calls left neither a temporary file nor a partial
    // result.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}
