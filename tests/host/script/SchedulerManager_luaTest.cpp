/*
 * Drives the scheduler from Lua and checks that the functions and tables given to it come back
 * unchanged when a task is called or removed. The fixture creates the manager and defines Lua
 * globals; tests add tasks through sm, step game time, and compare the order of calls collected in
 * log.
 */
#include <gtest/gtest.h>

#include "LuaHostFixture.h"
#include "host/script/SchedulerManager.h"

namespace {

struct SchedulerManagerLuaTest : ::testing::Test, velto_test::LuaHostFixture {
    SchedulerManagerLuaTest() {
        // Comes before the script below, which stores the instance in sm.
        SchedulerManager::Create();
        Lua("sm = SchedulerManager.Instance; log = {}\n"
            "function rec(name) return function(self) log[#log + 1] = name .. (self and self.tag or '') end end\n"
            "function joined() return table.concat(log, ',') end");
    }
    ~SchedulerManagerLuaTest() override {
        if (auto* s = SchedulerManager::Instance()) s->Terminate();
    }
    // Adding a half rounds to the nearest whole frame, so 1.5 s gives 75 frames even if the
    // division lands slightly low.
    void Seconds(double s) { Step(0.02, static_cast<int>(s / 0.02 + 0.5)); }
};

TEST_F(SchedulerManagerLuaTest, LuaTasksGetTheirTableAndMatchOnRemovalByRawEquality) {
    Lua("t1 = {tag='1'}; t2 = {tag='2'}; f = rec('f'); g = rec('g')\n"
        "sm:addLuaTask(0.1, true, t1, f)\n"
        "sm:addLuaTask(0.1, true, t1, f)\n"  // the same function and table twice: both kept
        "sm:addLuaTask(0.1, false, nil, g)");
    EXPECT_EQ(SchedulerManager::Instance()->taskList.size(), 3u);
    EXPECT_EQ(Eval<bool>("sm:removeLuaTask(t2, f)"), false);  // another table
    EXPECT_EQ(Eval<bool>("sm:removeLuaTask(nil, f)"), false);
    EXPECT_EQ(Eval<bool>("sm:removeLuaTask(t1, rec('f'))"), false);  // an equal-looking function
    EXPECT_EQ(Eval<bool>("sm:removeLuaTask(t1, nil)"), false);
    // Takes out just one of the two equal entries, so f is still called once below.
    EXPECT_EQ(Eval<bool>("sm:removeLuaTask(t1, f)"), true);
    Seconds(1.5);
    // The pass starting at 1 s reaches f near 1.1 and g near 1.2; the next pass would start after
    // the 1.5 s run. The tag of t1 makes "f1", while g has no table and adds nothing.
    EXPECT_EQ(Eval<std::string>("joined()"), "f1,g");
}

TEST_F(SchedulerManagerLuaTest, HostCallbacksFromLuaAreRemovedByTheSameFunction) {
    Lua("h = rec('h'); sm:addCshapTask(0.2, true, h)");
    Seconds(1.3);
    EXPECT_EQ(Eval<std::string>("joined()"), "h");
    EXPECT_EQ(Eval<bool>("sm:removeCshapTask(rec('h'))"), false);
    EXPECT_EQ(Eval<bool>("sm:removeCshapTask(h)"), true);
    Seconds(2.0);
    EXPECT_EQ(Eval<std::string>("joined()"), "h");
}

}  // namespace
