// The "g_" globals set when the application manager has made the managers.
#include <gtest/gtest.h>

#include "host/core/BootFixture.h"
#include "host/core/GameManager.h"
#include "host/platform/SdkManager.h"
#include "host/scenes/ScenesManager.h"
#include "host/script/LuaHost.h"
#include "host/script/lua/Lua.h"

namespace {

struct LuaGlobalsTest : ::testing::Test, velto_test::BootFixture {
    // This body runs before the BootFixture base is torn down. Each manager is looked up again and
    // skipped when null, because a test may have terminated it already, as the second one does
    // with GameManager.
    ~LuaGlobalsTest() override {
        if (auto* gm = GameManager::Instance()) gm->Terminate();
        if (auto* sm = ScenesManager::Instance()) sm->Terminate();
        if (auto* sdk = SdkManager::Instance()) sdk->Terminate();
    }
};

TEST_F(LuaGlobalsTest, EachGlobalHoldsItsManagersInstance) {
    // As the boot component does.
    ScenesManager::Create();
    SdkManager::Create();
    // Comes last because the globals are set during this call, and two of them hold the scene and
    // SDK managers created just before.
    GameManager::Create();
    lua::State* state = LuaHost::Instance()->GetState();
    ASSERT_NE(state, nullptr);
    const char* const pairs[][2] = {
        {"g_GameManager", "GameManager"},       {"g_ResourcesManager", "ResourceManager"},
        {"g_SystemSettings", "SystemSettings"}, {"g_SoundManager", "SoundManager"},
        {"g_SceneManager", "ScenesManager"},    {"g_NetWorkManager", "NetWorkManager"},
        {"g_NoticeManager", "NoticeManager"},   {"g_VideoManager", "VideoManager"},
        {"g_SchedulerManager", "SchedulerManager"}, {"g_GlideManager", "GlideManager"},
        {"g_DownManager", "DownManager"},       {"g_SdkManager", "SdkManager"},
    };
    for (const auto& [global, cls] : pairs) {
        // The nil check is needed because two missing values would compare equal in Lua, and the
        // test would pass with neither side set.
        const std::string check = std::string("__ok = ") + global + " ~= nil and " + global + " == " + cls + ".Instance";
        // A failed chunk must stop the test here, or the next line could read the result left by
        // the previous pair.
        ASSERT_TRUE(state->DoString(check, "=test")) << global;
        EXPECT_EQ(state->GetGlobal<bool>("__ok"), true) << global;
    }
    // The scripts reach the managers' operations through them.
    ASSERT_TRUE(state->DoString("__first = g_GameManager:IsAppFirstRun()", "=test"));
    EXPECT_EQ(state->GetGlobal<bool>("__first"), GameManager::Instance()->IsAppFirstRun());
}

// Teardown clears the globals before the managers go and closes the state last.
TEST_F(LuaGlobalsTest, TerminationClosesTheStateAfterTheManagers) {
    GameManager::Create();
    LuaHost* host = LuaHost::Instance();
    ASSERT_TRUE(host->IsOpen());
    GameManager::Instance()->Terminate();
    // Looks the instance up afresh, since the host pointer taken above must not be used after
    // termination.
    EXPECT_EQ(LuaHost::Instance(), nullptr);
    EXPECT_EQ(SystemSettings::Instance(), nullptr);
}

}  // namespace
