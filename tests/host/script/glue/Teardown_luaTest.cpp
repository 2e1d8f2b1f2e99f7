#include <gtest/gtest.h>

#include "host/base/Messenger.h"
#include "host/core/GameManager.h"
#include "host/script/LuaHostFixture.h"

// Scripts may tear the application down: the Lua host's own object goes
// with every other one while the script that asked is still running. The
// end of the Lua host: a full collection (finalisers ran), the frame loop
// stopped, the state closed once the script's call returned, the script's
// bus listeners gone, and calls by name doing nothing afterwards.
TEST(TeardownFromLua, OnTerminateCalledByAScriptLeavesNothingDangling) {
    velto_test::LuaHostFixture fx(velto_test::Scripts{{"Lua/GameLogic/Main.lua", "function Main() end"}});
    ASSERT_TRUE(fx.host().StartScripts());
    fx.world.CreateObject("GameManager")->AddComponent<GameManager>();
    fx.state().SetGlobal("g_GameManager", GameManager::Instance());
    const std::shared_ptr<lua::StateCore> core = fx.state().core();
    int collected = 0, afterwards = 0;
    VeltoEngine::Messenger::AddListener("Collected", VeltoEngine::Callback<>(nullptr, "host", [&] { ++collected; }));
    VeltoEngine::Messenger::AddListener("After", VeltoEngine::Callback<>(nullptr, "host", [&] { ++afterwards; }));
    VeltoEngine::Messenger::AddListener("Ping", VeltoEngine::Callback<>(nullptr, "host", [] {}));

    ASSERT_TRUE(fx.state().DoString("function Later() VeltoEngine.Messenger.Broadcast('After') end", "=test"));
    const auto later = fx.state().GetGlobal<lua::Function>("Later");
    ASSERT_TRUE(later && *later);
    ASSERT_TRUE(fx.state().DoString(
        // Garbage that only a full collection finds now: the collector is
        // stopped, and the close's own finalisers come after this script.
        "collectgarbage('stop') "
        "local p = newproxy(true) getmetatable(p).__gc = function() collected = true end "
        "p = nil "
        "g_FrameLoop:AddUpdate(function() VeltoEngine.Messenger.Broadcast('After') end) "
        "VeltoEngine.Messenger.AddListener('Ping', function() end) "
        "g_GameManager:OnTerminate() "
        "if collected then VeltoEngine.Messenger.Broadcast('Collected') end "
        "VeltoEngine.Messenger.Broadcast('After')",  // the script that asked still runs to its end
        "=test"));
    EXPECT_EQ(afterwards, 1);
    EXPECT_EQ(collected, 1) << "no full collection before the close";
    EXPECT_EQ(LuaHost::Instance(), nullptr);
    EXPECT_FALSE(core->open) << "the state is still open";
    EXPECT_EQ(VeltoEngine::Messenger::ListenerCount("Ping"), 1u) << "the script's listener outlived its state, or the host's went";

    // Nothing reaches the closed state: no frame beat (the loop stopped), no
    // call by name.
    fx.Step(0.02, 3);
    LuaHost::CallByName("Later");
    // A reference the host kept into the closed state holds nothing and calls nothing.
    EXPECT_FALSE(*later);
    EXPECT_FALSE((*later)());
    EXPECT_EQ(afterwards, 1);
    EXPECT_FALSE(fx.log.Contains(engine::LogLevel::Error, "Later"));
}
