/*
 * Checks the process-wide storage roots: Configure derives the path and URL forms from a package
 * path and a data folder, CheckPackage tries to open the package, and Reset clears it all. Because
 * the state outlives a test, those that configure it directly call Reset themselves, and the
 * others leave that to TestStorage.
 */
#include "engine/files/Storage.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/files/TestStorage.h"

using engine::Storage;
using velto_test::TempDir;

TEST(Storage, ConfigureGivesEveryRootForm) {
    TempDir dir;
    std::string error;
    // The data folder is given with a trailing slash. DataFolder drops it and WritablePath adds
    // one back, so the form passed in does not show.
    ASSERT_TRUE(Storage::Configure(dir / "pkg/app.zip", dir.path().string() + "/data/sub/", &error)) << error;
    const std::string pkg = (dir / "pkg/app.zip").string();
    const std::string data = (dir / "data/sub").string();
    EXPECT_TRUE(Storage::IsConfigured());
    EXPECT_EQ(Storage::PackagePath(), pkg);
    EXPECT_EQ(Storage::DataFolder(), data);
    EXPECT_EQ(Storage::WritablePath(), data + "/");
    EXPECT_EQ(Storage::StreamingAssetsUrl(), "jar:file://" + pkg + "!/assets/");
    EXPECT_EQ(Storage::PackageAssetsPath(), pkg + "!assets/");
    EXPECT_TRUE(std::filesystem::is_directory(data));  // created

    std::string path;
    EXPECT_TRUE(Storage::DataPath("serverlist/serverlist.json", path, &error)) << error;
    EXPECT_EQ(path, data + "/serverlist/serverlist.json");
    for (const char* bad : {"../escape", "/etc/passwd", "a//b", "a\\b", ""}) {
        EXPECT_FALSE(Storage::DataPath(bad, path, &error)) << bad;
        EXPECT_NE(error.find("unsafe"), std::string::npos) << error;
    }

    Storage::Reset();
    EXPECT_FALSE(Storage::IsConfigured());
    EXPECT_EQ(Storage::StreamingAssetsUrl(), "");
    EXPECT_FALSE(Storage::DataPath("a", path, &error));
}

TEST(Storage, RelativeLocationsBecomeAbsolute) {
    TempDir dir;
    auto cwd = std::filesystem::current_path();
    // The current folder belongs to the whole process. It is put back before anything is asserted,
    // so a failure cannot leave later tests in a folder that is about to vanish.
    std::filesystem::current_path(dir.path());
    bool ok = Storage::Configure("app.zip", "data");
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Storage::PackagePath(), (dir / "app.zip").string());
    EXPECT_EQ(Storage::DataFolder(), (dir / "data").string());
    Storage::Reset();
}

TEST(Storage, FailedConfigureChangesNothing) {
    velto_test::TestStorage storage;
    const std::string before = Storage::DataFolder();
    // A regular file where a parent folder is needed makes creating the data folder fail, after a
    // good configuration is already in place.
    TempDir::Write(storage.dir() / "blocker", "a file");
    std::string error;
    EXPECT_FALSE(Storage::Configure(storage.package(), storage.dir() / "blocker/data", &error));
    EXPECT_NE(error.find("cannot create data folder"), std::string::npos) << error;
    EXPECT_FALSE(Storage::Configure(storage.package(), "", &error));
    EXPECT_EQ(Storage::DataFolder(), before);
}

TEST(Storage, CheckPackageTellsWhyItCannotOpen) {
    velto_test::TestStorage storage(velto_test::Assets{{"velto.bytes", "m"}});
    std::string error;
    EXPECT_TRUE(Storage::CheckPackage(&error)) << error;
    TempDir::Write(storage.package(), "garbage");
    EXPECT_FALSE(Storage::CheckPackage(&error));
    EXPECT_NE(error.find("cannot open package"), std::string::npos) << error;
    std::filesystem::remove(storage.package());
    EXPECT_FALSE(Storage::CheckPackage(&error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    // An empty package path is accepted, unlike the empty data folder in the test above; the lack
    // of a package shows up only when it is checked.
    ASSERT_TRUE(Storage::Configure("", storage.data()));
    EXPECT_FALSE(Storage::CheckPackage(&error));
    EXPECT_NE(error.find("no package"), std::string::npos) << error;
    EXPECT_EQ(Storage::StreamingAssetsUrl(), "");
}
