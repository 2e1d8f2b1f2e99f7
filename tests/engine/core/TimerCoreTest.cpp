/*
 * Tests the timer core alone, without an engine, on clocks that the test moves by hand. Clocks
 * hands the core a function that reads the current values; Frame moves them first and then runs
 * one pass. The tests cover firing order, changes made from callbacks, handles and slot reuse,
 * owners, the kinds of time, repeats and exceptions. Callbacks write to locals of the test, so
 * what fired can be compared directly.
 */
#include "engine/core/TimerCore.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using engine::TimeKind;
using engine::TimerCore;
using engine::TimerHandle;

namespace {

// Three clocks the test moves by hand.
struct Clocks {
    double game = 0.0, unscaled = 0.0, frames = 0.0;
    // The function captures this, so a Clocks object must stay where it was built; a copy or a
    // move would leave the core reading the old object.
    TimerCore core{[this](TimeKind k) { return k == TimeKind::Game ? game : k == TimeKind::Unscaled ? unscaled : frames; }};
    void Frame(double gameDt, double unscaledDt) {
        game += gameDt;
        unscaled += unscaledDt;
        frames += 1;
        core.Run();
    }
};

}  // namespace

TEST(TimerCore, FiresInDueOrderThenInTheOrderAdded) {
    Clocks c;
    std::string order;
    c.core.Add(0.3, [&] { order += "c"; });
    c.core.Add(0.1, [&] { order += "a"; });
    c.core.Add(0.1, [&] { order += "b"; });
    c.core.Add(0.5, [&] { order += "late"; });
    // All of a, b and c are due by 0.3 s, though c was added first. The tie at 0.1 s goes to a,
    // which was added before b.
    c.Frame(0.3, 0.3);
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(c.core.Count(), 1u);
}

// The pass rule: what a callback adds waits for the next pass, even at 0;
// what it kills does not fire later in the pass.
TEST(TimerCore, APassNeverFiresWhatItsCallbacksAddAndSkipsWhatTheyKill) {
    Clocks c;
    std::vector<std::string> fired;
    TimerHandle victim;
    c.core.Add(0.0, [&] {
        fired.push_back("first");
        c.core.Add(0.0, [&] { fired.push_back("added in the pass"); });
        // The victim is captured by reference because its handle is assigned only after this
        // callback is added; the callback first runs in Frame, when the handle is set.
        c.core.Kill(victim);
    });
    victim = c.core.Add(0.0, [&] { fired.push_back("killed in the pass"); });
    c.Frame(0.0, 0.0);
    EXPECT_EQ(fired, std::vector<std::string>{"first"});
    c.Frame(0.0, 0.0);
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "added in the pass"}));
    EXPECT_EQ(c.core.Count(), 0u);
}

TEST(TimerCore, AStaleHandleNeverReachesTheTimerThatReusesItsSlot) {
    Clocks c;
    int first = 0, second = 0;
    // A handle is a slot index plus a generation. Reuse keeps the index and changes the
    // generation, which is how the old handle is told apart from the new timer.
    const TimerHandle old = c.core.Add(1.0, [&] { ++first; });
    EXPECT_TRUE(c.core.Kill(old));
    const TimerHandle reused = c.core.Add(1.0, [&] { ++second; });
    EXPECT_EQ(reused.index, old.index);  // the flat array reuses the slot
    EXPECT_NE(reused.generation, old.generation);
    EXPECT_FALSE(c.core.IsAlive(old));
    EXPECT_FALSE(c.core.Kill(old));  // leaves the new timer alone
    EXPECT_TRUE(c.core.IsAlive(reused));
    c.Frame(1.0, 1.0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(c.core.IsAlive(reused));  // a fired one-shot goes stale too
}

TEST(TimerCore, ASlotKilledInAPassIsNotReusedBeforeItEnds) {
    Clocks c;
    std::vector<TimerHandle> added;
    TimerHandle b;
    const TimerHandle a = c.core.Add(0.0, [&] {
        c.core.Kill(b);
        // Two slots are on their way out here, that of the running one-shot and that of the killed
        // b. The new timer must take neither while the pass may still refer to them.
        added.push_back(c.core.Add(5.0, [] {}));
    });
    b = c.core.Add(0.0, [] {});
    c.Frame(0.0, 0.0);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NE(added[0].index, a.index);
    EXPECT_NE(added[0].index, b.index);
    // After the pass both slots are free again.
    const TimerHandle later1 = c.core.Add(1.0, [] {});
    const TimerHandle later2 = c.core.Add(1.0, [] {});
    EXPECT_TRUE((later1.index == a.index || later1.index == b.index) &&
                (later2.index == a.index || later2.index == b.index));
}

TEST(TimerCore, KillByOwnerTakesEveryTimerOfThatOwnerOnly) {
    Clocks c;
    int mine = 0, theirs = 0;
    // Only the addresses serve as owner keys. Both values are 0, so a comparison by value would
    // mix the two owners up.
    const int ownerA = 0, ownerB = 0;
    c.core.Add(0.1, [&] { ++mine; }, &ownerA);
    // This form adds a repeat interval after the delay, so the kill covers a repeating timer as
    // well as a one-shot.
    c.core.Add({0.1, 0.1, &ownerA, TimeKind::Game}, [&] { ++mine; });
    c.core.Add(0.1, [&] { ++theirs; }, &ownerB);
    EXPECT_EQ(c.core.CountOwner(&ownerA), 2u);
    EXPECT_EQ(c.core.KillOwner(&ownerA), 2u);
    c.Frame(0.5, 0.5);
    EXPECT_EQ(mine, 0);
    EXPECT_EQ(theirs, 1);
}

TEST(TimerCore, EachKindFollowsItsOwnClock) {
    Clocks c;
    std::string fired;
    c.core.Add(1.0, [&] { fired += "game "; }, nullptr, TimeKind::Game);
    c.core.Add(1.0, [&] { fired += "unscaled "; }, nullptr, TimeKind::Unscaled);
    c.core.Add(2.0, [&] { fired += "frames "; }, nullptr, TimeKind::Frames);
    // The frame clock reads 1 here, one short of its timer's delay of 2; the next frame brings
    // both the game and the frame timer due.
    c.Frame(0.0, 1.0);  // paused game: only real time moves
    EXPECT_EQ(fired, "unscaled ");
    c.Frame(1.0, 0.0);
    EXPECT_EQ(fired, "unscaled game frames ");  // kinds in their order, each in due order
}

TEST(TimerCore, RepeatingTimersCatchUpOnceAndMayKillThemselves) {
    Clocks c;
    std::vector<double> at;
    TimerHandle h;
    // The handle is declared beforehand and captured by reference, so the callback can kill its
    // own timer once Add has returned.
    h = c.core.Add({0.5, 1.0, nullptr, TimeKind::Game}, [&] {
        at.push_back(c.game);
        if (at.size() == 3) c.core.Kill(h);
    });
    c.Frame(0.5, 0.5);  // 0.5
    c.Frame(0.5, 0.5);  // 1.0: not due
    c.Frame(0.6, 0.6);  // 1.6: due at 1.5
    c.Frame(2.0, 2.0);  // 3.6: 2.5 and 3.5 were due: one call, not two
    // Game time reaches 4.6, past the next due time of 4.5, so a fourth entry would appear if the
    // kill from inside the callback had not held.
    c.Frame(1.0, 1.0);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0], 0.5, 1e-9);
    EXPECT_NEAR(at[1], 1.6, 1e-9);
    EXPECT_NEAR(at[2], 3.6, 1e-9);
    EXPECT_FALSE(c.core.IsAlive(h));
    EXPECT_EQ(c.core.Count(), 0u);
}

TEST(TimerCore, ACallbackThatThrowsEndsThePassCleanly) {
    Clocks c;
    int later = 0;
    c.core.Add(0.0, [] { throw std::runtime_error("boom"); });
    c.core.Add(0.0, [&] { ++later; });
    // The exception leaves Run and reaches the caller. The pass must still be closed, or the next
    // Frame could not fire the timer that was left waiting.
    EXPECT_THROW(c.Frame(0.0, 0.0), std::runtime_error);
    EXPECT_FALSE(c.core.InPass());
    // This frame must not throw again: the failed one-shot is used up, while the other timer fires
    // exactly once.
    c.Frame(0.0, 0.0);
    EXPECT_EQ(later, 1);
}
