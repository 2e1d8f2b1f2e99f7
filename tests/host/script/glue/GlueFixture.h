#pragma once
// A Lua state with every host class published, on the boot fixture's engine,
// package, data folder and desktop platform side.
#include <gtest/gtest.h>

#include "host/core/BootFixture.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/script/lua/LuaTestUtil.h"

namespace velto_test {

struct GlueFixture : ::testing::Test, BootFixture, LuaRunner<GlueFixture> {
    explicit GlueFixture(const Assets& assets = {}) : BootFixture(assets) { RegisterLuaClasses(state.L()); }
    // ::testing::Test has a Run of its own.
    using LuaRunner<GlueFixture>::Run;

    lua::State state;
    lua::State& RunnerState() { return state; }
};

}  // namespace velto_test
