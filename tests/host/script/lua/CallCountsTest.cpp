// Call counts: every bound function counts its calls from Lua, and a Lua
// function handed to one counts its calls back under it.
#include <functional>
#include <string>

#include "LuaTestUtil.h"
#include "host/script/lua/CallCounts.h"

namespace {

// Keeps the Lua functions it is given, so a test can call them from C++ after the script that
// handed them over has returned.
struct Counter {
    int total = 0;
    lua::Function done;
    std::function<void(int)> progress;
};

struct CallCountsTest : velto_test::LuaFixture {
    CallCountsTest() {
        lua::Class<Counter>(L, "Counter")
            .Method("Add", [](Counter& c, int n) { c.total += n; })
            .Method("Add", [](Counter& c, const std::string& s) { c.total += int(s.size()); })
            .Method("OnDone", [](Counter& c, lua::Function fn) { c.done = fn; })
            .Property("total", [](const Counter& c) { return c.total; }, [](Counter& c, int v) { c.total = v; })
            .Field("progress", &Counter::progress);
        state.SetGlobal("counter", &counter);
        // The records are found by name and shared between states, so counts left by an earlier
        // test would otherwise add to this one's.
        lua::ResetCounts();
    }
    static std::uint64_t Calls(const char* name) { return lua::CountFor(name).calls.load(); }
    static std::uint64_t Callbacks(const char* name) { return lua::CountFor(name).callbacks.load(); }
    Counter counter;
};

TEST_F(CallCountsTest, EachOperationCountsItsCallsOverloadsAndPropertiesIncluded) {
    // Both Add overloads run: 1 + 2 + 3 characters make 6, then the property reads 6 and writes 7.
    Run("counter:Add(1); counter:Add(2); counter:Add('abc'); counter.total = counter.total + 1");
    EXPECT_EQ(counter.total, 7);
    // Overloads share one record, so two calls with a number and one with a string give 3.
    EXPECT_EQ(Calls("Counter.Add"), 3u);
    EXPECT_EQ(Calls("Counter.total"), 2u);  // one read, one write
    EXPECT_EQ(Calls("Counter.OnDone"), 0u);
    const lua::OpCount& add = lua::CountFor("Counter.Add");
    EXPECT_EQ(add.cls, "Counter");
    EXPECT_EQ(add.op, "Add");
}

TEST_F(CallCountsTest, FunctionsHandedToAnOperationCountTheirCallsBackUnderIt) {
    // Two ways of handing over a function: as a method's argument and as a value assigned to a
    // std::function field. Each must remember the operation it came through.
    Run("counter:OnDone(function() n = (n or 0) + 1 end); counter.progress = function(p) last = p end");
    EXPECT_TRUE(counter.done());
    EXPECT_TRUE(counter.done());
    counter.progress(5);
    EXPECT_EQ(Eval<int>("n"), 2);
    EXPECT_EQ(Callbacks("Counter.OnDone"), 2u);
    EXPECT_EQ(Callbacks("Counter.progress"), 1u);
    EXPECT_EQ(Callbacks("Counter.Add"), 0u);
    // A function the host takes by itself (a global) counts under nothing.
    Run("function Free() end");
    auto free = state.GetGlobal<lua::Function>("Free");
    ASSERT_TRUE(free.has_value());
    // The sum is 3 here. Comparing it before and after shows that calling Free adds to neither
    // record.
    const std::uint64_t before = Callbacks("Counter.OnDone") + Callbacks("Counter.progress");
    EXPECT_TRUE((*free)());
    EXPECT_EQ(Callbacks("Counter.OnDone") + Callbacks("Counter.progress"), before);
}

TEST_F(CallCountsTest, StatesRegisteringTheSameClassShareItsRecords) {
    lua::State other;
    // The second state binds Add by itself, yet reaches the same record because class and
    // operation names match. One call from each state gives 2.
    lua::Class<Counter>(other.L(), "Counter").Method("Add", [](Counter& c, int n) { c.total += n; });
    other.SetGlobal("counter", &counter);
    ASSERT_TRUE(other.DoString("counter:Add(4)", "=other"));
    Run("counter:Add(1)");
    EXPECT_EQ(Calls("Counter.Add"), 2u);
}

}  // namespace
