#pragma once
// Shared bits of the binding-layer tests: a state with a log capture, and
// helpers to run Lua and read its results.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "host/script/lua/Lua.h"

namespace velto_test {

struct LuaFixture : ::testing::Test {
    engine::ScopedLogCapture log;
    lua::State state;
    lua_State* L = state.L();

    // Runs code that must succeed.
    void Run(const std::string& code) {
        ASSERT_TRUE(state.DoString(code, "=test")) << LastLog();
    }
    // Evaluates a Lua expression and converts it.
    template <class T>
    T Eval(const std::string& expr) {
        Run("__result = (" + expr + ")");
        auto v = state.GetGlobal<T>("__result");
        EXPECT_TRUE(v.has_value()) << "expression: " << expr;
        return v.value_or(T{});
    }
    // Runs code that must fail; returns the logged error.
    std::string RunError(const std::string& code) {
        log.Clear();
        EXPECT_FALSE(state.DoString(code, "=test"));
        return LastLog();
    }
    std::string LastLog() const {
        auto lines = log.Lines();
        return lines.empty() ? std::string() : lines.back().text;
    }
    // The stack top must be where the test started (1: the layer's handler).
    void ExpectBalanced() { EXPECT_EQ(lua_gettop(L), 1); }
};

}  // namespace velto_test
