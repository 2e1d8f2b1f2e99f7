#include <gtest/gtest.h>

#include "host/core/GameManager.h"
#include "host/script/LuaHostFixture.h"

// Scripts may tear the application down: the Lua host's own object goes
// with every other one while the script that asked is still running.
TEST(TeardownFromLua, OnTerminateCalledByAScriptLeavesNothingDangling) {
    velto_test::LuaHostFixture fx;
    fx.world.CreateObject("GameManager")->AddComponent<GameManager>();
    fx.state().SetGlobal("g_GameManager", GameManager::Instance());
    lua::State& state = fx.state();
    state.DoString("g_GameManager:OnTerminate() done = true", "=test");
    fx.Step(0.02, 3);
}
