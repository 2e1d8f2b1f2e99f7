/*
 * Checks how the static ConstTable fields get their values: compiled-in defaults first, then an
 * XML file whose elements override the fields of the same name. Tests place that file in the
 * package or the data folder, call LoadConstTable, and compare fields and captured log lines. The
 * fields are process-wide, so the tests that expect a default such as 1001 for CodeVersion depend
 * on the fixture's destructor having reset them.
 */
#include <gtest/gtest.h>

#include "BootFixture.h"
#include "host/core/ConstTable.h"
#include "host/resources/ResourceManager.h"

using VeltoEngine::ConstTable;

namespace {

struct ConstTableTest : ::testing::Test, velto_test::BootFixture {
    void WriteData(const std::string& text) { velto_test::TempDir::Write(storage.DataFile(ConstTable::ConstTableFile), text); }
};

}  // namespace

TEST_F(ConstTableTest, CompiledInValues) {
    EXPECT_EQ(ConstTable::PackName, "com.brennick.amoret2");
    EXPECT_EQ(ConstTable::CodeVersion, 1001u);
    EXPECT_EQ(ConstTable::VersionFile, "velto.bytes");
    EXPECT_FLOAT_EQ(ConstTable::InitializeDownloadTimeOut, 3.0f);
    EXPECT_EQ(ConstTable::FocusCamera_Vector, glm::vec3(-52, 283, 383));
    EXPECT_EQ(ConstTable::pwd.size(), 10u);
    // https by default: the content it serves includes the scripts that run.
    EXPECT_EQ(ConstTable::serverUrls.substr(0, 8), "https://");
    // The last nine characters are the folder name with both its slashes. Only the scheme and this
    // tail are pinned, so the host between them can change without breaking the test.
    EXPECT_EQ(ConstTable::serverUrls.substr(ConstTable::serverUrls.size() - 9), "/amoret2/");
    EXPECT_EQ(ConstTable::CurrentAppType(), VeltoEngine::AppType::AT_ANDROID_FORMAL);
}

TEST_F(ConstTableTest, TheFileOverridesFieldsByExactNameAndTheWritableCopyWins) {
    // With no copy in the data folder yet, the package file supplies 1500; once WriteData has
    // added one, the next load takes 1002 from there.
    storage.WritePackage({{ConstTable::ConstTableFile, "<r><CodeVersion>1500</CodeVersion></r>"}});
    ConstTable::LoadConstTable();
    EXPECT_EQ(ConstTable::CodeVersion, 1500u);

    WriteData(
        "<ConstTable>"
        "<CodeVersion>1002</CodeVersion>"
        "<codeversion>7</codeversion>"            // differs in case: no field
        "<NoSuchField>1</NoSuchField>"
        "<IsCheckUpdate>False</IsCheckUpdate>"
        "<InitializeDownloadTimeOut>5</InitializeDownloadTimeOut>"
        "<camera_focus_vector>1,2,3</camera_focus_vector>"
        "<ZeroQuaternion>0,0,0,1</ZeroQuaternion>"
        "<DefaultUserName>tester</DefaultUserName>"
        "<iGlobalCD>4</iGlobalCD><iGlobalCD>9</iGlobalCD>"  // later wins
        "</ConstTable>");
    ConstTable::LoadConstTable();
    EXPECT_EQ(ConstTable::CodeVersion, 1002u);
    EXPECT_FALSE(ConstTable::IsCheckUpdate);
    EXPECT_FLOAT_EQ(ConstTable::InitializeDownloadTimeOut, 5.0f);
    EXPECT_EQ(ConstTable::camera_focus_vector, glm::vec3(1, 2, 3));
    // The file lists x, y, z, w while the glm::quat constructor takes w first, so "0,0,0,1"
    // becomes quat(1, 0, 0, 0), the identity rotation.
    EXPECT_EQ(ConstTable::ZeroQuaternion, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(ConstTable::DefaultUserName, "tester");
    EXPECT_EQ(ConstTable::iGlobalCD, 9);
}

TEST_F(ConstTableTest, ABadValueSkipsItsElementWithAnErrorAndTheRestApply) {
    WriteData(
        "<r><CodeVersion>-3</CodeVersion><iReSerchPathMax>12</iReSerchPathMax>"
        "<IsCheckUpdate>maybe</IsCheckUpdate><pwd>Abcd123456</pwd><GridSize>2.5</GridSize></r>");
    ConstTable::LoadConstTable();
    // CodeVersion is unsigned, so -3 is refused and 1001 stays, while the elements after it are
    // still applied.
    EXPECT_EQ(ConstTable::CodeVersion, 1001u);
    EXPECT_TRUE(ConstTable::IsCheckUpdate);
    EXPECT_EQ(ConstTable::iReSerchPathMax, 12);
    EXPECT_EQ(ConstTable::pwd, "Abcd123456");
    EXPECT_FLOAT_EQ(ConstTable::GridSize, 2.5f);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "CodeVersion"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "IsCheckUpdate"));
    EXPECT_FALSE(log.Contains("Abcd123456"));  // the key is never logged
}

TEST_F(ConstTableTest, MissingOrMalformedFileLeavesEveryValue) {
    ConstTable::LoadConstTable();  // no file at all
    EXPECT_EQ(ConstTable::CodeVersion, 1001u);
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "ConstTable"));

    WriteData("<r><CodeVersion>1002</CodeVersion>");  // never closed
    ConstTable::LoadConstTable();
    // The CodeVersion element is complete in itself, yet 1002 is not applied: the whole document
    // has to parse before a field changes.
    EXPECT_EQ(ConstTable::CodeVersion, 1001u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "not valid XML"));
}

TEST_F(ConstTableTest, PlatformNamesAndPaths) {
    native->SetChannel("google");
    EXPECT_EQ(ConstTable::CurrentPlatform(), "google");
    EXPECT_EQ(ConstTable::VersionFilePath(), "platforms/google/");
    // The channel is asked of the native side, on a class whose name is PackName followed by
    // ".AndroidAPI".
    EXPECT_EQ(native->CallsOf("GetPlatform").back().className, "com.brennick.amoret2.AndroidAPI");
    EXPECT_EQ(ConstTable::GetPlatformName(42), "common");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can not find platform: 42"));
    // Both paths end in a slash, so a relative file name can be appended directly.
    EXPECT_EQ(ConstTable::BasePathURL(), storage.package().string() + "!assets/");
    EXPECT_EQ(ConstTable::WriteablePath(), storage.data().string() + "/");
}

TEST_F(ConstTableTest, ResetPutsCompiledInValuesBack) {
    ConstTable::CodeVersion = 5;
    ConstTable::PackName = "x";
    // The fixture's destructor relies on this call to keep one test's changes out of the next.
    ConstTable::ResetToDefaults();
    EXPECT_EQ(ConstTable::CodeVersion, 1001u);
    EXPECT_EQ(ConstTable::PackName, "com.brennick.amoret2");
}
