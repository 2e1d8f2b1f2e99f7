/*
 * Checks the binary version manifest: its byte layout, reading and atomic writing, comparison,
 * refusal of malformed input, and the self-check of downloaded files. A manifest is one or more
 * blocks, each a 16-byte header followed by its entries, and it is built here byte by byte with
 * ManifestBytes so the expected layout does not depend on the code under test. The rule that ties
 * the tests together is that resource version 0 means out of date: failed reads and failed
 * self-checks both end there, so a server with a higher version compares as newer.
 */
#include "host/update/AbVersion.h"

#include <gtest/gtest.h>

#include "ManifestBytes.h"
#include "TempDir.h"
#include "engine/core/Log.h"
#include "engine/files/AtomicFile.h"
#include "host/update/MD5Hasher.h"

using VeltoEngine::AbFileVersionData;
using VeltoEngine::AbVersion;
using VeltoEngine::MD5Hasher;
using velto_test::ManifestBytes;
using velto_test::TempDir;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

namespace {

// Sixteen equal bytes, the length of an MD5 digest, for tests where the content does not matter.
Bytes Digest(uint8_t fill) { return Bytes(16, fill); }

// The real MD5 of a text, for entries that are compared with files on disk.
Bytes DigestOf(const std::string& text) {
    auto d = MD5Hasher::Of(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return Bytes(d.begin(), d.end());
}

// A failed read must leave nothing half filled, so every header value and the list are checked.
void ExpectEmpty(const AbVersion& v) {
    EXPECT_EQ(v.ResourceVersion, 0u);
    EXPECT_EQ(v.CodeVersion, 0u);
    EXPECT_EQ(v.APPSize, 0u);
    EXPECT_TRUE(v.fileMD5DataList.empty());
}

}  // namespace

TEST(AbVersion, EmptyManifestIsSixteenBytes) {
    AbVersion v;
    v.ResourceVersion = 7;
    v.CodeVersion = 1001;
    v.APPSize = 123456;
    // Four 4-byte numbers, in the order resource version, code version, app size and entry count.
    EXPECT_EQ(v.ToBytes(), ManifestBytes().Header(7, 1001, 123456, 0).bytes);
}

TEST(AbVersion, ReadsTheFixtureLayout) {
    // Two blocks: the second overrides the versions and adds its entries.
    const Bytes fixture = ManifestBytes()
                              .Header(3, 1000, 50, 2)
                              .Entry("data.xab", Digest(0xAA), 1000, 1)
                              .Entry("scripts.xab", Digest(0xBB), 2000, 0)
                              .Header(5, 1001, 60, 1)
                              .Entry("uiatlas/common.xab", Bytes{1, 2, 3}, 30, 0)
                              .bytes;
    AbVersion v(fixture);
    ASSERT_TRUE(v.Parsed()) << v.ParseError();
    EXPECT_EQ(v.ResourceVersion, 5u);
    EXPECT_EQ(v.CodeVersion, 1001u);
    EXPECT_EQ(v.APPSize, 60u);
    // The read position ends exactly at the end of the data, so both blocks were consumed.
    EXPECT_EQ(v.index, fixture.size());
    ASSERT_EQ(v.fileMD5DataList.size(), 3u);
    auto it = v.fileMD5DataList.begin();
    EXPECT_EQ(it->first, "data.xab");
    EXPECT_EQ(it->second, (AbFileVersionData{Digest(0xAA), 1000, 1}));
    EXPECT_EQ((++it)->first, "scripts.xab");
    EXPECT_EQ((++it)->first, "uiatlas/common.xab");
    // The digest carries its own length, so three bytes are read as they stand and not padded to
    // 16.
    EXPECT_EQ(it->second.md5, (Bytes{1, 2, 3}));
}

TEST(AbVersion, KeyIsUtf16WithByteCount) {
    AbVersion v;
    v.UpdateFileVersion("data.xab", {Digest(1), 9, 0});
    const Bytes expected = ManifestBytes().Header(0, 0, 0, 1).Entry("data.xab", Digest(1), 9, 0).bytes;
    EXPECT_EQ(v.ToBytes(), expected);
    // The header takes bytes 0 to 15, so this is the low byte of the key's length: 8 characters of
    // 2 bytes each.
    EXPECT_EQ(expected[16], 16);  // 4-byte length 16, then 16 bytes of UTF-16
}

TEST(AbVersion, WrittenManifestReadsBackEqual) {
    TempDir dir;
    AbVersion v;
    // Above 2147483647, so it would turn negative if it passed through a signed 32-bit value.
    v.ResourceVersion = 4000000000u;  // unsigned all the way
    v.CodeVersion = 1001;
    v.APPSize = 77;
    v.UpdateFileVersion("scripts.xab", {Digest(2), 10, 1});
    // Characters outside ASCII have to survive the conversion to UTF-16 and back.
    v.UpdateFileVersion("音效/金币.mp3", {Digest(3), 20, 0});
    v.UpdateFileVersion("data.xab", {Digest(4), 0xFFFFFFFFu, 0});
    v.UpdateFileVersion("scripts.xab", {Digest(5), 11, 1});  // replaced in place, order kept
    ASSERT_TRUE(v.Flush((dir / "velto.bytes").string()));

    AbVersion back(dir / "velto.bytes");
    ASSERT_TRUE(back.Parsed()) << back.ParseError();
    // Reading from a path remembers it, and a Flush without an argument writes there.
    EXPECT_EQ(back.filePath, (dir / "velto.bytes").string());
    EXPECT_EQ(back.ResourceVersion, v.ResourceVersion);
    EXPECT_EQ(back.CodeVersion, v.CodeVersion);
    EXPECT_EQ(back.APPSize, v.APPSize);
    EXPECT_EQ(back.fileMD5DataList, v.fileMD5DataList);
    EXPECT_EQ(back.fileMD5DataList.begin()->first, "scripts.xab");
    EXPECT_EQ(back.fileMD5DataList.begin()->second.size, 11u);
}

TEST(AbVersion, FlushReplacesTheWholeFileAtomically) {
    TempDir dir;
    const auto path = (dir / "velto.bytes").string();
    AbVersion big;
    // Fifty entries make the file far longer than its replacement, so a leftover tail would show
    // in the size check.
    for (int i = 0; i < 50; ++i) big.UpdateFileVersion("f" + std::to_string(i), {Digest(1), 1, 0});
    ASSERT_TRUE(big.Flush(path));
    // The braces matter: with parentheses around path this line would declare a function instead
    // of an object.
    AbVersion small(fs::path{path});
    small.fileMD5DataList.clear();
    small.ResourceVersion = 2;
    ASSERT_TRUE(small.Flush());  // to filePath
    EXPECT_EQ(fs::file_size(path), 16u);

    // A write that fails leaves the previous file whole.
    engine::SetWriteFaultHook([](const fs::path&) { return true; });
    big.ResourceVersion = 9;
    engine::ScopedLogCapture log;
    EXPECT_FALSE(big.Flush(path));
    // The hook applies to every write in the process, so it is cleared before anything else is
    // written.
    engine::SetWriteFaultHook(nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "cannot write version manifest"));
    EXPECT_EQ(AbVersion(fs::path{path}).ResourceVersion, 2u);
    // One directory entry: the failed write left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    EXPECT_FALSE(AbVersion().Flush());  // no path at all: nothing written
}

TEST(AbVersion, ComparesResourceVersionsOnly) {
    AbVersion a, b;
    a.ResourceVersion = b.ResourceVersion = 5;
    a.CodeVersion = 9;
    // The code version and the entries now differ, yet neither side is greater.
    a.UpdateFileVersion("x", {});
    EXPECT_FALSE(a > b);
    EXPECT_FALSE(a < b);
    // As a signed number this would be negative and compare below 5.
    b.ResourceVersion = 0x80000000u;  // compared unsigned
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a < b);
}

TEST(AbVersion, MalformedManifestsFailCleanly) {
    const ManifestBytes ok = ManifestBytes().Header(5, 1, 1, 1).Entry("data.xab", Digest(1), 4, 0);
    // Writes the key length and the key bytes separately, so the two can disagree.
    auto withKeyBytes = [](int32_t length, const Bytes& raw) {
        return ManifestBytes().Header(5, 1, 1, 1).I32(length).Raw(raw).I32(0).U32(1).Byte(0).Raw(Bytes(4, 0)).bytes;
    };
    auto withKey = [](const std::string& key) {
        return ManifestBytes().Header(5, 1, 1, 1).Entry(key, Bytes{}, 1, 0).bytes;
    };
    Bytes cutEntry = ok.bytes;
    cutEntry.pop_back();
    Bytes extraTail = ok.bytes;
    extraTail.push_back(0);
    // The error is a fragment that must appear in the message, not the whole text.
    struct Case { const char* name; Bytes bytes; const char* error; };
    // Each case breaks one thing. Fifteen bytes are one short of a header, and a single trailing
    // byte is taken as the start of another block, so both fail in the header. A count too large
    // for the data is refused as such, not as a cut entry. The bytes 00 DC form the UTF-16 unit
    // DC00, a low surrogate with no high one before it.
    const Case cases[] = {
        {"cut block header", Bytes(ok.bytes.begin(), ok.bytes.begin() + 15), "block header"},
        {"trailing bytes", extraTail, "block header"},
        {"negative count", ManifestBytes().Header(5, 1, 1, -1).bytes, "negative entry count"},
        {"count past the data", ManifestBytes().Header(5, 1, 1, 2).Entry("a", Bytes{}, 1, 0).bytes, "more than"},
        {"huge count", ManifestBytes().Header(5, 1, 1, 0x7FFFFFFF).bytes, "more than"},
        {"cut entry", cutEntry, "ends inside"},
        {"negative key length", withKeyBytes(-2, {}), "key"},
        {"odd key length", withKeyBytes(3, {'a', 0, 'b'}), "key"},
        {"key past the data", withKeyBytes(1000, {'a', 0}), "key"},
        {"lone surrogate key", withKeyBytes(2, {0x00, 0xDC}), "key"},
        {"negative digest length",
         ManifestBytes().Header(5, 1, 1, 1).Key("a").I32(-1).U32(1).Byte(0).Raw(Bytes(8, 0)).bytes, "digest"},
        {"digest past the data", ManifestBytes().Header(5, 1, 1, 1).Key("a").I32(100).U32(1).Byte(0).bytes, "digest"},
        {"duplicate key", ManifestBytes().Header(5, 1, 1, 2).Entry("a", {}, 1, 0).Entry("a", {}, 2, 0).bytes, "twice"},
        {"duplicate across blocks",
         ManifestBytes().Header(5, 1, 1, 1).Entry("a", {}, 1, 0).Header(6, 1, 1, 1).Entry("a", {}, 1, 0).bytes, "twice"},
        {"empty key", withKeyBytes(0, {}), "key"},
        {"absolute key", withKey("/etc/passwd"), "unsafe"},
        {"parent key", withKey("../outside.xab"), "unsafe"},
        {"inner parent key", withKey("data/../../x"), "unsafe"},
        {"drive letter key", withKey("C:/windows/x"), "unsafe"},
        {"backslash key", withKey("data\\x.xab"), "unsafe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so an error logged by an earlier one cannot satisfy the
        // check.
        engine::ScopedLogCapture log;
        AbVersion v(c.bytes);
        EXPECT_FALSE(v.Parsed());
        EXPECT_NE(v.ParseError().find(c.error), std::string::npos) << v.ParseError();
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "version manifest"));
        // In the case with a duplicate across blocks the first block reads well, and its values
        // must be dropped too.
        ExpectEmpty(v);
    }
}

TEST(AbVersion, DamagedOrMissingFileIsEmptyVersionZero) {
    TempDir dir;
    AbVersion missing(dir / "velto.bytes");
    // A missing file is not an error: it reads as an empty manifest at version 0. A damaged one
    // gives the same values but reports failure with its path.
    EXPECT_TRUE(missing.Parsed());
    ExpectEmpty(missing);

    TempDir::Write(dir / "velto.bytes", "garbage that is not a manifest");
    engine::ScopedLogCapture log;
    AbVersion damaged(dir / "velto.bytes");
    EXPECT_FALSE(damaged.Parsed());
    EXPECT_NE(damaged.ParseError().find((dir / "velto.bytes").string()), std::string::npos);
    ExpectEmpty(damaged);
    AbVersion server;
    server.ResourceVersion = 1;
    EXPECT_TRUE(server > damaged);
}

TEST(AbVersion, SelfCheckFindsModifiedAndMissingFiles) {
    TempDir dir;
    TempDir::Write(dir / "data.xab", "data bundle");
    TempDir::Write(dir / "sub/scripts.xab", "changed scripts");
    AbVersion v;
    // A ReCalcMD5 that finds a difference changes both the entry and the resource version, so the
    // list is rebuilt before the next scenario. The last number in an entry marks a downloaded
    // file; 0 means it was not downloaded.
    auto reset = [&] {
        v.fileMD5DataList.clear();
        v.ResourceVersion = 8;
        v.UpdateFileVersion("data.xab", {DigestOf("data bundle"), 11, 1});
        v.UpdateFileVersion("sub/scripts.xab", {DigestOf("original scripts"), 16, 1});
        v.UpdateFileVersion("gone.xab", {Digest(7), 5, 1});
        v.UpdateFileVersion("packaged.xab", {Digest(8), 5, 0});
    };
    reset();
    // False means nothing had to change: the digest matches, the file was not downloaded, or the
    // key is not listed.
    EXPECT_FALSE(v.ReCalcMD5("data.xab", dir.path()));
    EXPECT_FALSE(v.ReCalcMD5("packaged.xab", dir.path()));  // never downloaded: lives in the package
    EXPECT_FALSE(v.ReCalcMD5("not-listed.xab", dir.path()));
    EXPECT_EQ(v.ResourceVersion, 8u);

    // The entry takes the digest and size of what is on disk, 15 bytes instead of 16, and the
    // resource version drops to 0 so that an update is due.
    EXPECT_TRUE(v.ReCalcMD5("sub/scripts.xab", dir.path()));
    EXPECT_EQ(v.ResourceVersion, 0u);
    EXPECT_EQ(v.fileMD5DataList.Find("sub/scripts.xab")->md5, DigestOf("changed scripts"));
    EXPECT_EQ(v.fileMD5DataList.Find("sub/scripts.xab")->size, 15u);

    reset();
    // Listed as downloaded but absent from disk: the digest is emptied and the downloaded mark
    // cleared.
    EXPECT_TRUE(v.ReCalcMD5("gone.xab", dir.path()));
    EXPECT_EQ(v.ResourceVersion, 0u);
    EXPECT_TRUE(v.fileMD5DataList.Find("gone.xab")->md5.empty());
    EXPECT_EQ(v.fileMD5DataList.Find("gone.xab")->downloaded, 0);

    reset();
    // The size of 11 matches the file, so only the two-byte digest can give the damage away.
    v.UpdateFileVersion("short.xab", {Bytes{1, 2}, 11, 1});
    TempDir::Write(dir / "short.xab", "data bundle");
    EXPECT_TRUE(v.ReCalcMD5("short.xab", dir.path()));  // a stored digest shorter than MD5 is damage
}

TEST(AbVersion, RefusesUnsafeKeys) {
    AbVersion v;
    // An empty key, an absolute path, a parent step, an empty segment, a backslash, a drive letter
    // and invalid UTF-8.
    for (const char* key : {"", "/abs", "../up", "a//b", "a\\b", "C:x", "bad\xFFutf8"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(v.UpdateFileVersion(key, {}));
    }
    EXPECT_TRUE(v.fileMD5DataList.empty());
    v.fileMD5DataList.Set("../sneaked", {});  // straight into the map: still never written
    // ToBytes checks the keys again, because the map is public and can be filled without
    // UpdateFileVersion. One bad key gives no bytes at all.
    EXPECT_FALSE(v.ToBytes());
}
