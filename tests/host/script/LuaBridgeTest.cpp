/*
 * Drives a LuaBridge component through simulated frames and checks when its hooks and delayed
 * calls run. A counting subclass records the hook calls, while delayed callbacks append their
 * names to a list in the fixture. Tests schedule work, advance the clock in steps of 0.02 s and
 * then compare what ran, so nothing depends on real time. The later tests change the set of
 * pending calls, or destroy the bridge, from inside a callback.
 */
#include "host/script/LuaBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"

namespace {

struct CountingBridge : LuaBridge {
    int updates = 0, fixedUpdates = 0;
    std::vector<double> perSecondAt;
    void LuaUpdate() override { ++updates; }
    void LuaFixedUpdate() override { ++fixedUpdates; }
    // Stores the fixed-step time of each call, so a test can check when it came as well as how
    // often.
    void LuaUpdatePerSecond() override { perSecondAt.push_back(engine::Time().fixedTime); }
};

struct LuaBridgeTest : ::testing::Test, velto_test::EngineFixture {
    // The engine fixture is a base class, so world is already built when this initializer uses it.
    CountingBridge* bridge = world.CreateObject("panel")->AddComponent<CountingBridge>();
    std::vector<std::string> ran;
    // The callback captures the fixture by pointer and the text by value, so the text may be a
    // temporary but the fixture must outlive the call.
    LuaBridge::delayCallFunc Record(std::string what) {
        return [this, what] { ran.push_back(what); };
    }
    // Frames of 0.02 s: one fixed step each.
    void Frames(int n) { Step(0.02, n); }
};

TEST_F(LuaBridgeTest, HooksRunOnlyWhileTheirSwitchIsOn) {
    Frames(3);
    EXPECT_EQ(bridge->updates, 0);
    EXPECT_EQ(bridge->fixedUpdates, 0);
    bridge->EnabledUpdate = true;
    bridge->EnabledFixedUpdate = true;
    Frames(3);
    EXPECT_EQ(bridge->updates, 3);
    EXPECT_EQ(bridge->fixedUpdates, 3);
}

TEST_F(LuaBridgeTest, PerSecondCallComesOneSecondOfFixedTimeAfterSwitchingOn) {
    Frames(10);  // fixed-step time 0.2
    const double on = engine.time().fixedTime;
    bridge->SetEnabledUpdatePerSecond(true);
    EXPECT_TRUE(bridge->EnabledUpdatePerSecond());
    // 49 steps of 0.02 s make 0.98 s, just short of due; the next frame completes the second.
    Frames(49);
    EXPECT_TRUE(bridge->perSecondAt.empty());
    Frames(1);
    ASSERT_EQ(bridge->perSecondAt.size(), 1u);
    EXPECT_NEAR(bridge->perSecondAt[0], on + 1.0, 1e-6);
    Frames(50);
    EXPECT_EQ(bridge->perSecondAt.size(), 2u);
    bridge->SetEnabledUpdatePerSecond(false);
    EXPECT_FALSE(bridge->EnabledUpdatePerSecond());
    Frames(100);
    EXPECT_EQ(bridge->perSecondAt.size(), 2u);
}

// Switched on before the first physics step, at fixed-step time 0.
TEST_F(LuaBridgeTest, PerSecondCallSwitchedOnAtFixedTimeZeroStillRuns) {
    // Guards the premise: the switch must be turned on at exactly 0, so that a start time of zero
    // is not taken for being switched off.
    ASSERT_EQ(engine.time().fixedTime, 0.0);
    bridge->SetEnabledUpdatePerSecond(true);
    EXPECT_TRUE(bridge->EnabledUpdatePerSecond());
    Frames(50);
    ASSERT_EQ(bridge->perSecondAt.size(), 1u);
    EXPECT_NEAR(bridge->perSecondAt[0], 1.0, 1e-6);
}

TEST_F(LuaBridgeTest, DelayedCallsFollowTheOwnerRules) {
    auto* other = world.CreateObject("owner");
    struct Case {
        const char* name;
        std::function<void()> schedule;
        std::vector<std::string> expected;  // what runs within a second
    };
    // The cases share one bridge and run in turn, so each must leave no pending call behind for
    // the next.
    const std::vector<Case> cases = {
        {"later request for the same owner replaces the first",
         [&] {
             bridge->DelayCall(0.1f, Record("first"), other);
             bridge->DelayCall(0.3f, Record("second"), other);
         },
         {"second"}},
        {"no owner means the bridge: stop without owner cancels it",
         [&] {
             bridge->DelayCall(0.1f, Record("mine"));
             bridge->StopDelayCall();
         },
         {}},
        {"owners are independent",
         [&] {
             bridge->DelayCall(0.1f, Record("bridge"));
             bridge->DelayCall(0.2f, Record("other"), other);
         },
         {"bridge", "other"}},
        {"no callback: nothing is scheduled", [&] { bridge->DelayCall(0.1f, nullptr, other); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        c.schedule();
        // 50 frames are one second, well past the longest delay of 0.3 s, so a replaced or
        // cancelled call would have shown up by now.
        Frames(50);
        EXPECT_EQ(ran, c.expected);
        EXPECT_EQ(bridge->DelayCallCount(), 0u);
    }
}

TEST_F(LuaBridgeTest, ReplacedCallRunsAtTheLaterTime) {
    bridge->DelayCall(0.1f, Record("first"));
    bridge->DelayCall(0.5f, Record("second"));
    // The first call's 0.1 s has passed by now, so an empty list shows it was replaced rather than
    // kept beside the second.
    Frames(10);  // 0.2 s
    EXPECT_TRUE(ran.empty());
    Frames(16);  // 0.52 s
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
}

TEST_F(LuaBridgeTest, ZeroDelayRunsInTheFirstPassAfterScheduling) {
    bridge->DelayCall(0.0f, Record("now"));
    // Even a zero delay does not run the callback inside DelayCall itself; it waits for the next
    // frame.
    EXPECT_TRUE(ran.empty());
    Frames(1);
    EXPECT_EQ(ran, std::vector<std::string>{"now"});
}

TEST_F(LuaBridgeTest, DestroyedOwnerFallsBackToTheBridge) {
    auto* owner = world.CreateObject("short-lived");
    // The key is made while the object still lives and used after its destruction, which is the
    // situation under test.
    DelayCallOwner key(owner);
    world.DestroyImmediate(owner);
    bridge->DelayCall(0.1f, Record("x"), key);
    // Asking without an owner means the bridge's own entry, so this shows where the call was
    // filed.
    EXPECT_TRUE(bridge->HasDelayCall());
}

// A callback that schedules again for its own owner keeps that call.
TEST_F(LuaBridgeTest, CallbackReschedulingItsOwnOwnerKeepsTheNewCall) {
    int runs = 0;
    // The function captures itself by reference to schedule the next round, so it must stay alive
    // until the frames below have run. Calls come about 0.1 s apart and the third schedules no
    // more, well within the one second.
    std::function<void()> tick = [&] {
        ++runs;
        if (runs < 3) bridge->DelayCall(0.1f, tick);
    };
    bridge->DelayCall(0.1f, tick);
    Frames(50);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(bridge->DelayCallCount(), 0u);
}

TEST_F(LuaBridgeTest, CallbacksMayChangeOtherOwnersDuringThePass) {
    auto* a = world.CreateObject("a");
    auto* b = world.CreateObject("b");
    auto* c = world.CreateObject("c");
    // All three are due in the same pass; the map orders them by address,
    // so each callback acts on both others.
    for (auto* owner : {a, b, c}) {
        const std::string name = owner->name();
        bridge->DelayCall(0.1f,
                          [this, name, a, b, c] {
                              ran.push_back(name);
                              for (auto* o : {a, b, c}) {
                                  if (o->name() == name) continue;
                                  bridge->StopDelayCall(o);
                                  bridge->DelayCall(5.0f, Record("late " + o->name()), o);
                              }
                              // Adds an entry for an owner the map has not seen, so the pass also
                              // meets an insertion and not just replacements.
                              bridge->DelayCall(5.0f, Record("late new"), world.CreateObject("d"));
                          },
                          owner);
    }
    Frames(10);
    // The first runs; it replaced the others before their turn.
    ASSERT_EQ(ran.size(), 1u);
    // Two replaced calls and the one for the new object remain; their 5 s delay is far beyond the
    // 0.2 s simulated.
    EXPECT_EQ(bridge->DelayCallCount(), 3u);
}

TEST_F(LuaBridgeTest, CallbackDestroyingTheBridgeEndsThePassSafely) {
    auto* a = world.CreateObject("a");
    auto* b = world.CreateObject("b");
    // Both callbacks destroy the bridge, so the outcome does not depend on which owner comes
    // first. Whichever runs must be the last, since the other would reach through a bridge that is
    // gone.
    bridge->DelayCall(0.1f, [this] { world.DestroyImmediate(bridge->gameObject()); }, a);
    bridge->DelayCall(0.1f, [this] { world.DestroyImmediate(bridge->gameObject()); }, b);
    Frames(10);
    EXPECT_EQ(world.Find("panel"), nullptr);
}

}  // namespace
