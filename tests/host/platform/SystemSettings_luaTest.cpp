#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/script/glue/GlueFixture.h"
#include "host/platform/SystemSettings.h"
#include "host/script/LuaHost.h"
#include "host/script/ScriptCallLog.h"

using VeltoEngine::Value;

namespace {

const char* const kDefaults =
    "<Settings>"
    "<SoundOpen type=\"bool\">True</SoundOpen>"
    "<EffectVolume type=\"string\">0.8</EffectVolume>"
    "<Count type=\"int32\">3</Count>"
    "<Spot type=\"Vector3\">1,2,3</Spot>"
    "</Settings>";

struct SystemSettingsLuaTest : velto_test::GlueFixture {
    SystemSettingsLuaTest() : GlueFixture(velto_test::Assets{{"Data/Config/SystemSettings.xml", kDefaults}}) {
        LuaHost::Create();
        scripts.emplace(std::initializer_list<const char*>{"OnSettingChange"});
        SystemSettings::Create()->Load();
        state.SetGlobal("g_SystemSettings", SystemSettings::Instance());
    }
    ~SystemSettingsLuaTest() override {
        if (auto* h = LuaHost::Instance()) h->Terminate();
    }
    // The calls by name reach the Lua host's own state.
    std::optional<velto_test::ScriptCallLog> scripts;
};

}  // namespace

TEST_F(SystemSettingsLuaTest, ScriptsReadAndWriteTypedSettings) {
    EXPECT_TRUE(Eval<bool>("g_SystemSettings:Get('SoundOpen')"));
    EXPECT_EQ(Eval<int>("g_SystemSettings:Get('Count')"), 3);
    EXPECT_FLOAT_EQ(Eval<float>("g_SystemSettings:Get('Spot').z"), 3.0f);
    EXPECT_EQ(Eval<std::string>("g_SystemSettings:Get('Nothing')"), "");
    EXPECT_EQ(Eval<int>("g_SystemSettings:Get('Nothing', 9)"), 9);

    // A Lua value takes the type the key holds; the change is announced.
    Run("g_SystemSettings:Set('SoundOpen', false) g_SystemSettings:Set('Count', 4.0) "
        "g_SystemSettings:Set('Spot', {x = 4, y = 5, z = 6})");
    auto* s = SystemSettings::Instance();
    EXPECT_FALSE(s->Get<bool>("SoundOpen", true));
    EXPECT_EQ(s->GetText("SoundOpen"), "False");
    EXPECT_EQ(s->Get<int32_t>("Count"), 4);
    EXPECT_EQ(s->GetText("Spot"), "4,5,6");
    // Each with the value as given; a vector arrives as a table.
    EXPECT_EQ(scripts->Calls(), (std::vector<std::string>{"OnSettingChange(SoundOpen,false)",
                                                          "OnSettingChange(Count,4)",
                                                          "OnSettingChange(Spot,{x=4,y=5,z=6})"}));

    // A new key is registered with the value's own type; nil is ignored.
    Run("g_SystemSettings:RegisterSetting('Nick', 'ann') g_SystemSettings:Set('Nick', nil)");
    EXPECT_EQ(s->Get<std::string>("Nick"), "ann");
    EXPECT_TRUE(Eval<bool>("g_SystemSettings:Flush()"));
}

TEST_F(SystemSettingsLuaTest, AHandleOnATerminatedStoreReadsAsDestroyed) {
    Run("g_SystemSettings:Terminate()");  // frees the store
    EXPECT_EQ(SystemSettings::Instance(), nullptr);
    EXPECT_NE(RunError("g_SystemSettings:Get('Count')").find("destroyed"), std::string::npos);
    // A new store is reached through Instance() again.
    SystemSettings::Create()->Load();
    EXPECT_EQ(Eval<int>("SystemSettings.Instance:Get('Count')"), 3);
}
