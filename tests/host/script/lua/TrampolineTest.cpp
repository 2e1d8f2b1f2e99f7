// Bound functions through the trampoline pool: functions beyond the pool
// fall back to their upvalue, entries come back when their state closes and
// never mix two states up, and a finaliser run by the close that calls a
// function already collected gets a Lua error, never the freed function.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "host/script/lua/Callable.h"
#include "host/script/lua/Lua.h"

namespace {

using lua::detail::FreeTrampolines;

struct Pool {};
struct Early {};
struct Late {};

// Binds Pool.F<i> for i in [from, to), each giving tag * 10000 + i.
void BindMany(lua::State& s, int from, int to, int tag = 0) {
    lua::Class<Pool> cls(s.L(), "Pool");
    for (int i = from; i < to; ++i) {
        const std::string name = "F" + std::to_string(i);
        cls.Static(name.c_str(), [v = tag * 10000 + i]() { return v; });
    }
}

int CallF(lua::State& s, int i) {
    return s.CallResult<int>("Pool.F" + std::to_string(i)).value_or(-1);
}

TEST(TrampolineTest, FunctionsBeyondThePoolFallBackAndAllComeBackOnClose) {
    engine::ScopedLogCapture log;
    const int free = FreeTrampolines();
    ASSERT_GT(free, 0);
    auto s = std::make_unique<lua::State>();
    BindMany(*s, 0, free + 3);
    EXPECT_EQ(FreeTrampolines(), 0);
    const auto& pooled = lua::CountFor("Pool.F0");
    const auto& fallback = lua::CountFor("Pool.F" + std::to_string(free + 2));
    const auto pooledCalls = pooled.calls.load(), fallbackCalls = fallback.calls.load();
    for (int i : {0, free - 1, free, free + 2}) EXPECT_EQ(CallF(*s, i), i) << i;
    // Both kinds count their calls, name their arguments and take overloads.
    EXPECT_EQ(pooled.calls.load(), pooledCalls + 1);
    EXPECT_EQ(fallback.calls.load(), fallbackCalls + 1);
    for (int i : {0, free + 2}) {
        const std::string f = "Pool.F" + std::to_string(i);
        lua::Class<Pool>(s->L(), "Pool").Static(("F" + std::to_string(i)).c_str(), [](int v) { return -v; });
        EXPECT_TRUE(s->DoString("assert(" + f + "(7) == -7 and " + f + "() == " + std::to_string(i) + ")")) << f;
        EXPECT_FALSE(s->DoString(f + "('x', 2)"));
        EXPECT_NE(s->core()->lastError.find("no overload of '" + f + "' takes (string, number)"), std::string::npos)
            << s->core()->lastError;
    }
    s.reset();
    EXPECT_EQ(FreeTrampolines(), free);
}

TEST(TrampolineTest, StatesAliveAtOnceKeepTheirOwnFunctionsAndEntriesAreReused) {
    engine::ScopedLogCapture log;
    const int free = FreeTrampolines();
    std::vector<std::unique_ptr<lua::State>> states;
    for (int tag = 1; tag <= 3; ++tag) {
        states.push_back(std::make_unique<lua::State>());
        BindMany(*states.back(), 0, 4, tag);
    }
    auto check = [&](int tag) {
        for (int i = 0; i < 4; ++i) EXPECT_EQ(CallF(*states[tag - 1], i), tag * 10000 + i) << tag << " " << i;
    };
    for (int tag = 1; tag <= 3; ++tag) check(tag);
    states[1].reset();  // the middle one: its entries are free again
    EXPECT_EQ(FreeTrampolines(), free - 8);
    states[1] = std::make_unique<lua::State>();
    BindMany(*states[1], 0, 4, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CallF(*states[1], i), 40000 + i);
    check(1);
    check(3);
    states.clear();
    EXPECT_EQ(FreeTrampolines(), free);
    // Many states in turn: each gives its entries back.
    for (int round = 0; round < 200; ++round) {
        lua::State s;
        BindMany(s, 0, 3, round);
        ASSERT_EQ(CallF(s, 2), round * 10000 + 2);
        s.Close();
        ASSERT_EQ(FreeTrampolines(), free);
    }
}

// What the finaliser saw, through a plain C function (no slot of its own).
std::vector<std::string> g_seen;
int Record(lua_State* L) {
    g_seen.emplace_back(luaL_optstring(L, 1, "?"));
    return 0;
}

TEST(TrampolineTest, AFinaliserRunByTheCloseCallingACollectedFunctionGetsALuaError) {
    engine::ScopedLogCapture log;
    g_seen.clear();
    lua::State s;
    lua_State* L = s.L();
    lua_register(L, "Record", Record);
    // Made before the proxy: its slot is finalised after it and still works.
    lua::Class<Early>(L, "Early").Static("Get", []() { return std::string("early"); });
    ASSERT_TRUE(s.DoString(R"(
        local keeper = newproxy(true)
        getmetatable(keeper).__gc = function()
            for _, f in ipairs({ Early.Get, Late.Get, callback }) do
                local ok, r = pcall(f)
                Record(tostring(ok) .. " " .. tostring(r))
            end
        end
        Keeper = keeper
    )"));
    // Made after it: finalised first, so the proxy's finaliser calls them collected.
    lua::Class<Late>(L, "Late").Static("Get", []() { return std::string("late"); });
    s.SetGlobal("callback", std::function<std::string()>([] { return std::string("callback"); }));
    s.Close();
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0], "true early");
    EXPECT_NE(g_seen[1].find("false"), std::string::npos) << g_seen[1];
    EXPECT_NE(g_seen[1].find("'Late.Get' was called after it was collected"), std::string::npos) << g_seen[1];
    EXPECT_NE(g_seen[2].find("'callback' was called after it was collected"), std::string::npos) << g_seen[2];
}

}  // namespace
