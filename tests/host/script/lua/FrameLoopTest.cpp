// The per-frame Lua loop: listeners per beat with the frame's delta, added
// and removed while a pass runs, errors contained, unhooked on Stop.
#include "LuaTestUtil.h"
#include "engine/core/EngineFixture.h"

namespace {

struct FrameLoopTest : velto_test::LuaFixture {
    FrameLoopTest() {
        // Has to come before the loop is handed over, since passing a pointer to an unregistered
        // class throws.
        lua::FrameLoop::Bind(L);
        state.SetGlobal("loop", &loop);
        Run("updates, lates, fixed, order = 0, 0, 0, {}");
    }
    velto_test::EngineFixture f;
    // Declared after the engine fixture and so destroyed before it; the loop never outlives the
    // engine it was started on.
    lua::FrameLoop loop;
};

TEST_F(FrameLoopTest, BeatsFollowTheEngineFrame) {
    Run(R"(
        loop:AddUpdate(function(dt) updates = updates + 1; lastDt = dt; order[#order + 1] = "update" end)
        loop:AddLateUpdate(function() lates = lates + 1; order[#order + 1] = "late" end)
        loop:AddFixedUpdate(function(dt) fixed = fixed + 1; fixedDt = dt end)
    )");
    loop.Start(f.engine);
    f.Step(0.05, 2);  // 0.1 s of game time: five fixed steps of 0.02 s
    EXPECT_EQ(Eval<int>("updates"), 2);
    EXPECT_EQ(Eval<int>("lates"), 2);
    EXPECT_EQ(Eval<int>("fixed"), 5);
    EXPECT_DOUBLE_EQ(Eval<double>("lastDt"), 0.05);
    EXPECT_DOUBLE_EQ(Eval<double>("fixedDt"), 0.02);
    // The fixed beat leaves order alone, so the list shows only that update comes before late
    // update in each of the two frames.
    EXPECT_EQ(Eval<std::string>("table.concat(order, ',')"), "update,late,update,late");
    loop.Stop();
    f.Step(0.05);
    EXPECT_EQ(Eval<int>("updates"), 2);
    ExpectBalanced();
}

TEST_F(FrameLoopTest, ChangesDuringAPass) {
    // Both changes come from inside the first listener. The global second is set before any pass
    // runs, so it can be removed before its turn and never gets to run.
    Run(R"(
        late = nil
        first = loop:AddUpdate(function()
            order[#order + 1] = "first"
            if not late then late = loop:AddUpdate(function() order[#order + 1] = "added" end) end
            loop:Remove(second)
        end)
        second = loop:AddUpdate(function() order[#order + 1] = "second" end)
    )");
    loop.Start(f.engine);
    f.Step(0.016);
    // Removed at once; added from the next pass on.
    EXPECT_EQ(Eval<std::string>("table.concat(order, ',')"), "first");
    f.Step(0.016);
    // The second frame adds "first" and "added" to the "first" of the first frame. The late check
    // keeps the listener from being added again.
    EXPECT_EQ(Eval<std::string>("table.concat(order, ',')"), "first,first,added");
    EXPECT_EQ(loop.Count(lua::FrameLoop::Beat::Update), 2u);
    // Remove reports false for a listener that is already gone, so repeating it is harmless.
    EXPECT_FALSE(Eval<bool>("loop:Remove(second)"));
}

TEST_F(FrameLoopTest, ErrorInOneListenerLeavesTheOthersRunning) {
    Run(R"(
        loop:AddUpdate(function() error("listener broke") end)
        loop:AddUpdate(function() updates = updates + 1 end)
    )");
    loop.Start(f.engine);
    f.Step(0.016, 3);
    // One count for each of the three frames, although the listener before it fails.
    EXPECT_EQ(Eval<int>("updates"), 3);
    EXPECT_TRUE(log.Contains("listener broke"));
    ExpectBalanced();
}

TEST_F(FrameLoopTest, ClosedStateMakesTheLoopIdle) {
    Run("loop:AddUpdate(function() updates = updates + 1 end)");
    loop.Start(f.engine);
    f.Step(0.016);
    state.Close();
    f.Step(0.016, 3);  // listeners are inert references now
    // Closing the state does not take the listener off the list; the entry stays, but calling it
    // does nothing.
    EXPECT_EQ(loop.Count(lua::FrameLoop::Beat::Update), 1u);
}

}  // namespace
