/*
 * Checks the Lua view of ConstTable, AppConst and AppType. Scripts run through the fixture's Run
 * and Eval, and their results are compared with the C++ statics in both directions: Lua reads what
 * C++ holds, and a Lua assignment shows up in the C++ field at once.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/script/glue/GlueFixture.h"
#include "host/core/ConstTable.h"

using VeltoEngine::AppConst;
using VeltoEngine::ConstTable;

using ConstTableLuaTest = velto_test::GlueFixture;

TEST_F(ConstTableLuaTest, FieldsReadAndFiveAreWritable) {
    // C is a global, so the later chunks of this test can use it too.
    Run("C = VeltoEngine.ConstTable");
    EXPECT_EQ(Eval<std::string>("C.PackName"), ConstTable::PackName);
    EXPECT_EQ(Eval<uint32_t>("C.CodeVersion"), ConstTable::CodeVersion);
    EXPECT_FLOAT_EQ(Eval<float>("C.FocusCamera_Vector.y"), 283.0f);
    // The compiled-in value has w = 0, so it is not the identity rotation, whose w is 1.
    EXPECT_FLOAT_EQ(Eval<float>("C.ZeroQuaternion.w"), 0.0f);
    EXPECT_FLOAT_EQ(Eval<float>("C.GridSize"), 1.3f);

    Run("C.PackName = 'com.example.game' C.showVersion = 1200 C.DefaultUserName = 'ann' "
        "C.pwd = 'Abcd123456' C.AppPackageName = 'pkg'");
    EXPECT_EQ(ConstTable::PackName, "com.example.game");
    EXPECT_EQ(ConstTable::showVersion, 1200u);
    EXPECT_EQ(ConstTable::DefaultUserName, "ann");
    EXPECT_EQ(ConstTable::pwd, "Abcd123456");
    EXPECT_EQ(ConstTable::AppPackageName, "pkg");
    // The native class name follows the package name at once.
    EXPECT_EQ(Eval<std::string>("C.CurrentPlatform()"), "EDITOR");
    EXPECT_EQ(native->calls().back().className, "com.example.game.AndroidAPI");

    // Looking for "read-only" in the message tells a refused write from some other script failure.
    for (const char* name : {"CodeVersion", "serverUrls", "IsCheckUpdate", "GridSize"})
        EXPECT_NE(RunError(std::string("C.") + name + " = 1").find("read-only"), std::string::npos) << name;
}

TEST_F(ConstTableLuaTest, OperationsAndTheOtherTables) {
    native->SetChannel("google");
    EXPECT_EQ(Eval<std::string>("VeltoEngine.ConstTable.VersionFilePath()"), "platforms/google/");
    EXPECT_EQ(Eval<std::string>("VeltoEngine.ConstTable.GetPlatformName(7)"), "common");
    EXPECT_EQ(Eval<int>("VeltoEngine.ConstTable.CurrentAppType()"), 3);
    EXPECT_EQ(Eval<int>("VeltoEngine.AppType.AT_ANDROID_FORMAL"), 3);
    // Lua reads WriteablePath and FrameworkRoot as plain fields, without parentheses, where C++
    // calls a function.
    EXPECT_EQ(Eval<std::string>("VeltoEngine.ConstTable.WriteablePath"), ConstTable::WriteablePath());
    EXPECT_EQ(Eval<std::string>("VeltoEngine.AppConst.AppName"), AppConst::AppName);
    EXPECT_EQ(Eval<std::string>("VeltoEngine.AppConst.FrameworkRoot"), AppConst::FrameworkRoot());
    EXPECT_TRUE(Eval<bool>("VeltoEngine.AppConst.DebugMode"));
}
