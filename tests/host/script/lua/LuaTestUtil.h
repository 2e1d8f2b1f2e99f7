#pragma once
// Shared bits of the Lua tests: helpers to run Lua and read its results for
// any fixture with a `state` and a log capture `log`, and the binding-layer
// fixture built on them.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "host/script/lua/Lua.h"

namespace velto_test {

// Mixed into a fixture F that has a public `engine::ScopedLogCapture log` and
// a public `lua::State& RunnerState()` (the state the code runs in).
template <class F>
struct LuaRunner {
    // Runs code that must succeed.
    void Run(const std::string& code) { ASSERT_TRUE(Self().RunnerState().DoString(code, "=test")) << LastError(); }
    // Evaluates a Lua expression and converts it.
    template <class T>
    T Eval(const std::string& expr) {
        Run("__result = (" + expr + ")");
        auto v = Self().RunnerState().template GetGlobal<T>("__result");
        EXPECT_TRUE(v.has_value()) << "expression: " << expr;
        return v.value_or(T{});
    }
    // Runs code that must fail; returns the error it logged.
    std::string RunError(const std::string& code) {
        Self().log.Clear();
        EXPECT_FALSE(Self().RunnerState().DoString(code, "=test")) << code;
        return LastError();
    }
    // The last line logged at the error level, "" when none.
    std::string LastError() const {
        auto lines = Self().log.Lines();
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->level == engine::LogLevel::Error) return it->text;
        return {};
    }
    // The last line logged at any level, "" when none.
    std::string LastLog() const {
        auto lines = Self().log.Lines();
        return lines.empty() ? std::string() : lines.back().text;
    }

private:
    F& Self() { return static_cast<F&>(*this); }
    const F& Self() const { return static_cast<const F&>(*this); }
};

// A bare state with a log capture, for the binding layer itself.
struct LuaFixture : ::testing::Test, LuaRunner<LuaFixture> {
    using LuaRunner<LuaFixture>::Run;  // ::testing::Test has a Run of its own
    engine::ScopedLogCapture log;
    lua::State state;
    lua_State* L = state.L();
    lua::State& RunnerState() { return state; }

    // The stack top must be where the test started (1: the layer's handler).
    void ExpectBalanced() { EXPECT_EQ(lua_gettop(L), 1); }
};

}  // namespace velto_test
