// The built-in coroutine helper (host/script/FrameTasks.lua) in the Lua
// host's state: its waits are timers of the frame timer core, run once a
// frame before the frame loop's Update listeners.
#include <gtest/gtest.h>

#include <string>

#include "LuaHostFixture.h"
#include "host/script/BuiltinScripts.h"

using velto_test::LuaHostFixture;

namespace {

const velto_test::Scripts kMain = {{"Lua/GameLogic/Main.lua", "function Main() end"}};

struct FrameTasksTest : ::testing::Test, LuaHostFixture {
    FrameTasksTest() : LuaHostFixture(kMain) { EXPECT_TRUE(host().StartScripts()); }
    std::string Steps() { return Eval<std::string>("table.concat(steps, ' ')"); }
};

// Each wait ends in the frame it names: frames counted from the next one,
// seconds of game time, a condition checked once a frame.
TEST_F(FrameTasksTest, EachWaitEndsInTheFrameItNames) {
    Lua("steps = {} frame = 0 flag = false "
        "g_FrameLoop:AddUpdate(function() frame = frame + 1 end) "
        "local function mark(what) steps[#steps + 1] = what .. '@' .. frame end "
        "StartCoroutine(function() mark('f') WaitForFrames(3) mark('f3') WaitForFrames(0) mark('f0') end) "
        "StartCoroutine(function() mark('s') WaitForSeconds(0.25) mark('s.25') end) "
        "StartCoroutine(function() mark('u') WaitUntil(function() return flag end) mark('u!') end) "
        "StartCoroutine(function(a, b) mark(a .. b) coroutine.yield() mark('y') end, 'a', 'b')");
    // Started outside a frame: each ran to its first wait at once.
    EXPECT_EQ(Steps(), "f@0 s@0 u@0 ab@0");
    Step(0.1);  // frame 1; the coroutines run before the Update listeners
    EXPECT_EQ(Steps(), "f@0 s@0 u@0 ab@0 y@0");
    Step(0.1, 2);  // frames 2, 3
    EXPECT_EQ(Steps(), "f@0 s@0 u@0 ab@0 y@0 s.25@2 f3@2");
    Lua("flag = true");
    Step(0.1);  // frame 4
    // Due at the same frame: in the order the waits were set.
    EXPECT_EQ(Steps(), "f@0 s@0 u@0 ab@0 y@0 s.25@2 f3@2 u!@3 f0@3");
}

// Game time stops with the time scale; frames go on.
TEST_F(FrameTasksTest, SecondsAreGameTimeAndFramesAreNot) {
    Lua("steps = {} "
        "StartCoroutine(function() WaitForSeconds(0.15) steps[#steps + 1] = 'seconds' end) "
        "StartCoroutine(function() WaitForFrames(2) steps[#steps + 1] = 'frames' end)");
    engine.time().timeScale = 0.0;
    Step(0.1, 4);
    EXPECT_EQ(Steps(), "frames");
    engine.time().timeScale = 1.0;
    Step(0.1, 2);
    EXPECT_EQ(Steps(), "frames seconds");
}

// A stopped coroutine never resumes, whether it waits or stops itself;
// the others go on.
TEST_F(FrameTasksTest, StopCoroutineEndsItsWait) {
    Lua("steps = {} "
        "local waiting = StartCoroutine(function() WaitForSeconds(0.1) steps[#steps + 1] = 'waited' end) "
        "StartCoroutine(function() WaitForFrames(1) StopCoroutine(coroutine.running()) WaitForFrames(1) "
        "steps[#steps + 1] = 'after its own stop' end) "
        "StartCoroutine(function() WaitForFrames(3) steps[#steps + 1] = 'other' end) "
        "StopCoroutine(waiting) StopCoroutine(waiting) StopCoroutine('not one')");
    Step(0.1, 4);
    EXPECT_EQ(Steps(), "other");
}

// An error ends its coroutine with its traceback in the log, and so does
// a failing wait condition; the rest run in the same frame.
TEST_F(FrameTasksTest, AnErrorEndsOnlyItsOwnCoroutine) {
    Lua("steps = {} "
        "StartCoroutine(function() WaitForFrames(1) error('inside') end) "
        "StartCoroutine(function() WaitUntil(function() error('in the condition') end) steps[#steps + 1] = 'x' end) "
        "StartCoroutine(function() WaitForFrames(1) steps[#steps + 1] = 'same frame' end)");
    log.Clear();
    Step(0.1);
    EXPECT_EQ(Steps(), "same frame");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "inside"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "stack traceback"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "in the condition"));
    log.Clear();
    Step(0.1, 2);  // the failed wait does not come back
    EXPECT_FALSE(log.Contains("in the condition"));
    EXPECT_EQ(Steps(), "same frame");
}

// The helper's source is the host's own, compiled in: the game's scripts
// neither carry nor see its timer table.
TEST_F(FrameTasksTest, TheHelperIsBuiltInAndKeepsItsTimersToItself) {
    EXPECT_NE(BuiltinFrameTasksLua().find("function StartCoroutine"), std::string_view::npos);
    EXPECT_TRUE(Eval<bool>("__FrameTimers == nil"));
    EXPECT_TRUE(Eval<bool>("type(StartCoroutine) == 'function' and type(WaitUntil) == 'function'"));
}

}  // namespace
