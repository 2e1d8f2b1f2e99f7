/*
 * Checks how a content folder is scanned into a map from relative path to MD5 and size, and how
 * two versions built from such maps compare into files to fetch and files to remove. The scan
 * tests write real files into a temporary folder, while the diff tests fill versions by hand, so
 * no disk is involved there. Order matters throughout, because the expected key lists are compared
 * as vectors.
 */
#include "host/update/VersionGenerator.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "host/update/MD5Hasher.h"

using VeltoEngine::AbFileVersionData;
using VeltoEngine::AbVersion;
using VeltoEngine::MD5Hasher;
using VeltoEngine::VersionGenerator;
using velto_test::TempDir;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

namespace {
// Keeps the map's own iteration order, so a comparison with the result checks the order of the
// entries as well as the names.
std::vector<std::string> Keys(const VeltoEngine::AbFileVersionMap& m) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : m) keys.push_back(k);
    return keys;
}
}  // namespace

TEST(MD5Hasher, KnownDigests) {
    const std::string abc = "abc";
    EXPECT_EQ(MD5Hasher::Hex(MD5Hasher::Of(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(abc.data()), 3))),
              "900150983cd24fb0d6963f7d28e17f72");
    TempDir dir;
    TempDir::Write(dir / "empty", "");
    // Starts at 1 so that the 0 expected below can only come from OfFile writing the size.
    uint64_t size = 1;
    auto d = MD5Hasher::OfFile(dir / "empty", &size);
    ASSERT_TRUE(d);
    EXPECT_EQ(MD5Hasher::Hex(*d), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(size, 0u);
    // A missing file yields no digest, which keeps it apart from an empty file, whose digest is
    // valid.
    EXPECT_FALSE(MD5Hasher::OfFile(dir / "missing"));
}

TEST(VersionGenerator, ScansAFolderIntoSortedKeys) {
    TempDir dir;
    TempDir::Write(dir / "content/scripts.xab", "abc");
    TempDir::Write(dir / "content/data/config.xab", "config");
    TempDir::Write(dir / "content/data/config.xab.meta", "skip");
    TempDir::Write(dir / "content/build.version", "skip");
    TempDir::Write(dir / "content/a.manifest", "skip");
    TempDir::Write(dir / "content/音效/金币.mp3", "sound");
    fs::create_directories(dir / "content/empty-folder");

    // Three spellings of one folder must give the same keys; a trailing slash or "./" must not
    // leak into the relative paths.
    for (std::string folder : {(dir / "content").string(), (dir / "content").string() + "/",
                               (dir / "content/./").string()}) {
        SCOPED_TRACE(folder);
        auto entries = VersionGenerator::Instance.GetFileMD5InFolder(folder);
        ASSERT_TRUE(entries);
        EXPECT_EQ(Keys(*entries), (std::vector<std::string>{"data/config.xab", "scripts.xab", "音效/金币.mp3"}));
        const AbFileVersionData* s = entries->Find("scripts.xab");
        ASSERT_TRUE(s);
        EXPECT_EQ(MD5Hasher::Hex(s->md5), "900150983cd24fb0d6963f7d28e17f72");
        EXPECT_EQ(s->size, 3u);
        EXPECT_EQ(s->downloaded, 0);
    }
    // The skip list looks below the folder only: a folder named *.version still scans.
    TempDir::Write(dir / "x.version/file", "1");
    auto inside = VersionGenerator::Instance.GetFileMD5InFolder(dir / "x.version");
    ASSERT_TRUE(inside);
    EXPECT_EQ(Keys(*inside), std::vector<std::string>{"file"});
}

TEST(VersionGenerator, ScanRejectsNamesThatCannotBeKeys) {
    TempDir dir;
    // On POSIX a backslash is an ordinary name character, so this is one file in c. It fails the
    // whole scan instead of being skipped.
    TempDir::Write(dir / "c/back\\slash.xab", "x");
    std::string error;
    EXPECT_FALSE(VersionGenerator::Instance.GetFileMD5InFolder(dir / "c", &error));
    EXPECT_NE(error.find("back\\slash"), std::string::npos);
    EXPECT_FALSE(VersionGenerator::Instance.GetFileMD5InFolder(dir / "missing", &error));
}

TEST(VersionGenerator, DiffFindsAddedChangedAndRemoved) {
    const Bytes d1(16, 1);
    Bytes d1b = d1;
    // Only the last of the 16 bytes differs, so a comparison that stops early would miss the
    // change.
    d1b[15] = 2;
    AbVersion oldV, newV;
    oldV.UpdateFileVersion("same.xab", {d1, 10, 1});
    oldV.UpdateFileVersion("digest.xab", {d1, 20, 0});
    oldV.UpdateFileVersion("size.xab", {d1, 30, 0});
    oldV.UpdateFileVersion("removed.xab", {d1, 40, 0});
    newV.UpdateFileVersion("added.xab", {d1, 1, 0});
    newV.UpdateFileVersion("size.xab", {d1, 31, 0});
    newV.UpdateFileVersion("same.xab", {d1, 10, 0});  // the downloaded flag plays no part
    newV.UpdateFileVersion("digest.xab", {d1b, 20, 0});

    // A non-zero start shows that the diff adds to the caller's total: 5 + 1 + 31 + 20 = 57.
    uint64_t total = 5;
    auto diff = VersionGenerator::Instance.GetVersionDiff(newV, oldV, total);
    // The diff follows the order in which newV was filled, not the alphabet.
    EXPECT_EQ(Keys(diff), (std::vector<std::string>{"added.xab", "size.xab", "digest.xab"}));
    EXPECT_EQ(*diff.Find("digest.xab"), *newV.fileMD5DataList.Find("digest.xab"));
    EXPECT_EQ(total, 5u + 1 + 31 + 20);
    EXPECT_EQ(VersionGenerator::Instance.GetRemovedFiles(newV, oldV), std::vector<std::string>{"removed.xab"});

    total = 0;
    EXPECT_TRUE(VersionGenerator::Instance.GetVersionDiff(newV, newV, total).empty());
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(VersionGenerator::Instance.GetVersionDiff(newV, AbVersion(), total).size(), 4u);
    EXPECT_EQ(total, 1u + 31 + 10 + 20);
}

TEST(VersionGenerator, TotalSizeDoesNotWrap) {
    AbVersion big;
    // The sum is 12884901840; kept in 32 bits it would wrap to 4294967248.
    for (int i = 0; i < 3; ++i) big.UpdateFileVersion("f" + std::to_string(i), {Bytes(16, 0), 0xFFFFFFF0u, 0});
    uint64_t total = 0;
    VersionGenerator::Instance.GetVersionDiff(big, AbVersion(), total);
    EXPECT_EQ(total, 3ull * 0xFFFFFFF0u);
}

TEST(VersionGenerator, SameBytes) {
    EXPECT_TRUE(VersionGenerator::SameBytes(Bytes{}, Bytes{}));
    EXPECT_TRUE(VersionGenerator::SameBytes(Bytes{1, 2}, Bytes{1, 2}));
    EXPECT_FALSE(VersionGenerator::SameBytes(Bytes{1, 2}, Bytes{1, 2, 3}));
    EXPECT_FALSE(VersionGenerator::SameBytes(Bytes{1, 2}, Bytes{1, 3}));
}
