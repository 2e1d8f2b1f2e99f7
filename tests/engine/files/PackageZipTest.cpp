/*
 * Checks the writer that packs a folder into a zip by reading the result back through the file
 * functions, and through libzip where the compression method matters. Packing has to be
 * repeatable, so the same files give the same archive bytes, and a failed run must leave an
 * earlier archive alone.
 */
#include "engine/files/PackageZip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include "TempDir.h"
#include "engine/files/Files.h"

using velto_test::TempDir;

namespace {
std::string Read(const std::string& pathOrUrl) {
    std::string text, error;
    EXPECT_TRUE(engine::ReadAllText(pathOrUrl, text, &error)) << error;
    return text;
}

// Gives -100 when the archive does not open and -1 when the entry is missing. libzip's own STORE
// is 0 and DEFLATE is 8, so neither failure can pass for a method.
int CompressionOf(const std::filesystem::path& zipPath, const char* name) {
    int code = 0;
    zip_t* zip = zip_open(zipPath.c_str(), ZIP_RDONLY, &code);
    if (!zip) return -100;
    zip_stat_t st;
    int method = zip_stat(zip, name, 0, &st) == 0 ? st.comp_method : -1;
    // Closes the archive without writing anything back.
    zip_discard(zip);
    return method;
}
}  // namespace

TEST(PackageZip, FolderBecomesAReadablePackage) {
    TempDir dir;
    TempDir::Write(dir / "src/velto.bytes", "manifest");
    TempDir::Write(dir / "src/data/config.xab", std::string(100000, 'c'));
    TempDir::Write(dir / "src/videos/100101.mp4", "movie");
    std::filesystem::create_directories(dir / "src/empty");
    const auto zip = dir / "out/app.zip";
    std::string error;
    ASSERT_TRUE(engine::WritePackageZip(dir / "src", zip, "assets/", &error)) << error;

    const std::string assets = zip.string() + "!assets/";
    EXPECT_EQ(Read(assets + "velto.bytes"), "manifest");
    EXPECT_EQ(Read(assets + "data/config.xab"), std::string(100000, 'c'));
    EXPECT_EQ(Read(assets + "videos/100101.mp4"), "movie");
    EXPECT_EQ(CompressionOf(zip, "assets/data/config.xab"), ZIP_CM_DEFLATE);
    EXPECT_EQ(CompressionOf(zip, "assets/videos/100101.mp4"), ZIP_CM_STORE);

    // Same files, other time stamps: the same archive bytes.
    auto first = TempDir::Read(zip);
    std::filesystem::last_write_time(dir / "src/velto.bytes", std::filesystem::file_time_type::clock::now() -
                                                                  std::chrono::hours(30));
    // The prefix lacks its slash this time, so equal bytes also show that "assets" and "assets/"
    // mean the same.
    ASSERT_TRUE(engine::WritePackageZip(dir / "src", zip, "assets", &error)) << error;
    EXPECT_EQ(TempDir::Read(zip), first);
}

TEST(PackageZip, EmptyFolderGivesAnEmptyPackage) {
    TempDir dir;
    std::filesystem::create_directories(dir / "src");
    std::string error;
    ASSERT_TRUE(engine::WritePackageZip(dir / "src", dir / "app.zip", "assets/", &error)) << error;
    std::vector<engine::FolderEntry> entries;
    // No entry names the folder, yet listing it succeeds with nothing in it.
    EXPECT_TRUE(engine::ListFolder((dir / "app.zip").string() + "!assets", entries, true, &error)) << error;
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(engine::FileExists((dir / "app.zip").string() + "!assets/x"));
}

TEST(PackageZip, MissingSourceFolderIsAnError) {
    TempDir dir;
    TempDir::Write(dir / "app.zip", "old");
    std::string error;
    // The missing source has to be noticed before app.zip is replaced.
    EXPECT_FALSE(engine::WritePackageZip(dir / "nothing", dir / "app.zip", "assets/", &error));
    EXPECT_NE(error.find("no such folder"), std::string::npos) << error;
    EXPECT_EQ(TempDir::Read(dir / "app.zip"), "old");
}
