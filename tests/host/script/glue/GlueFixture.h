#pragma once
// A Lua state with every host class published, on the boot fixture's engine,
// package, data folder and desktop platform side.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "host/core/BootFixture.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

namespace velto_test {

struct GlueFixture : ::testing::Test, BootFixture {
    explicit GlueFixture(const Assets& assets = {}) : BootFixture(assets) { RegisterLuaClasses(state.L()); }

    // Runs code that must succeed.
    void Run(const std::string& code) { ASSERT_TRUE(state.DoString(code, "=test")) << LastError(); }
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
        EXPECT_FALSE(state.DoString(code, "=test")) << code;
        return LastError();
    }
    std::string LastError() const {
        auto lines = log.Lines();
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->level == engine::LogLevel::Error) return it->text;
        return {};
    }

    lua::State state;
};

}  // namespace velto_test
