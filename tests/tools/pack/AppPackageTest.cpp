/*
 * Builds an application package from a small content folder and reads it back through the engine's
 * shared archive reader, so the writer is checked against the code that consumes its output. The
 * manifest entry is parsed first, and its keys then drive a comparison of each packed file with
 * its source. A second case checks that a name clash with the manifest stops the build before a
 * package appears.
 */
#include "tools/pack/AppPackage.h"

#include <gtest/gtest.h>

#include "PackFixture.h"
#include "engine/files/PackageArchive.h"

using namespace velto::pack;
using VeltoEngine::AbVersion;
using velto_test::TempDir;
namespace fs = std::filesystem;

namespace {
std::string ReadEntry(const fs::path& zip, const std::string& entry) {
    std::string bytes, error;
    EXPECT_TRUE(engine::PackageArchive::Shared().Read(
        zip.string(), entry, [&](const uint8_t* d, size_t n) { bytes.append(reinterpret_cast<const char*>(d), n); return true; },
        nullptr, &error))
        << entry << ": " << error;
    return bytes;
}
}  // namespace

TEST(AppPackage, HoldsTheManifestAndTheContentUnderAssets) {
    TempDir dir;
    velto_test::WriteContent(dir / "src");
    AbVersion built;
    std::string error;
    ASSERT_TRUE(BuildAppPackage(dir / "src", dir / "app.zip", {5, 1001, 0}, &error, &built)) << error;
    engine::PackageArchive::Shared().Close();

    const std::string manifestBytes = ReadEntry(dir / "app.zip", "assets/velto.bytes");
    AbVersion packaged(std::vector<uint8_t>(manifestBytes.begin(), manifestBytes.end()));
    ASSERT_TRUE(packaged.Parsed()) << packaged.ParseError();
    EXPECT_EQ(packaged.ResourceVersion, 5u);
    EXPECT_EQ(packaged.CodeVersion, 1001u);
    EXPECT_EQ(packaged.fileMD5DataList, built.fileMD5DataList);
    // WriteContent puts down five files; the .meta file is skipped, which leaves four, one of them
    // empty.
    EXPECT_EQ(packaged.fileMD5DataList.size(), 4u);
    for (const auto& [key, entry] : packaged.fileMD5DataList) {
        EXPECT_EQ(entry.downloaded, 0);
        EXPECT_EQ(ReadEntry(dir / "app.zip", "assets/" + key), TempDir::Read(dir / "src" / key)) << key;
    }
    // Stat succeeds for an entry that is absent and reports kind None, so the skipped .meta file
    // is checked through kind, not through the return value.
    engine::PackageArchive::EntryKind kind{};
    uint64_t size = 0;
    ASSERT_TRUE(engine::PackageArchive::Shared().Stat((dir / "app.zip").string(), "assets/data/config.xab.meta", kind,
                                                      size, &error));
    EXPECT_EQ(kind, engine::PackageArchive::EntryKind::None);
    engine::PackageArchive::Shared().Close();
    // No staging folder is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(AppPackage, RefusesContentNamedLikeTheManifest) {
    TempDir dir;
    velto_test::WriteContent(dir / "src");
    TempDir::Write(dir / "src/velto.bytes", "x");
    std::string error;
    EXPECT_FALSE(BuildAppPackage(dir / "src", dir / "app.zip", {5, 1001, 0}, &error));
    // The refusal has to name the clashing file, and no app.zip may remain after it.
    EXPECT_NE(error.find("velto.bytes"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "app.zip"));
}
