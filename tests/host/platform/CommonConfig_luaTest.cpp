/*
 * Checks that Lua can load the sound configuration, look up paths and read its fields through the
 * binding. The fixture creates the shared instance and publishes it to Lua as "common", and Load
 * must run before any lookup.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/script/glue/GlueFixture.h"
#include "host/platform/CommonConfig.h"

namespace {
const char* const kCommon =
    "<Config><SoundList>"
    "<Sound id=\"1\" path=\"Sound/click.mp3\" type=\"0\"/>"
    "<Sound id=\"2\" path=\"Music/main.mp3\" type=\"1\"/>"
    "</SoundList></Config>";

struct CommonConfigLuaTest : velto_test::GlueFixture {
    CommonConfigLuaTest() : GlueFixture(velto_test::Assets{{"Data/Config/CommonConfig.xml", kCommon}}) {
        // Create comes first so that Instance has an object to hand to Lua.
        CommonConfig::Create();
        state.SetGlobal("common", CommonConfig::Instance());
    }
    ~CommonConfigLuaTest() override {
        // The instance is reached statically and outlives the fixture unless terminated here; the
        // null test covers its already being gone.
        if (auto* m = CommonConfig::Instance()) m->Terminate();
    }
};
}  // namespace

TEST_F(CommonConfigLuaTest, TheSoundListFromLua) {
    Run("common:Load()");
    EXPECT_EQ(Eval<std::string>("common:GetSoundPath(2, 1)"), "Music/main.mp3");
    EXPECT_EQ(Eval<std::string>("common:GetSoundPath(2, 0)"), "");
    EXPECT_EQ(Eval<std::string>("common.SoundList[1].path"), "Sound/click.mp3");
    EXPECT_EQ(Eval<std::string>("CommonConfig.configPath"), "Data/Config/CommonConfig.xml");
    Run("common:ClearNames()");
    EXPECT_EQ(CommonConfig::Instance()->FirstNames(), nullptr);
}
