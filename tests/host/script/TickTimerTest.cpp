/*
 * Runs a countdown timer against a clock the test sets by hand, with a real text and progress bar
 * attached. Setting an end time refreshes both at once; after that the tests move the clock and
 * step frames to trigger refreshes and the end callback. The clock is static, shared by all
 * timers, so the fixture installs it for each test and takes it away afterwards.
 */
#include "host/script/TickTimer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/Text.h"
#include "engine/ui/UiFixture.h"
#include "engine/ui/Image.h"
#include "host/ui/ProgressBar.h"

namespace {

struct TickTimerTest : ::testing::Test, velto_test::UiFixture {
    uint32_t now = 1000;
    // Declared before the three components, since members initialise in order and each Box call
    // needs the canvas.
    engine::GameObject* canvas = MakeCanvas("Canvas");
    engine::Text* text = Box("Time", canvas, {0, 0}, {100, 20})->AddComponent<engine::Text>();
    ProgressBar* bar = Box("Bar", canvas, {0, 30}, {100, 10})->AddComponent<ProgressBar>();
    TickTimer* timer = Box("Timer", canvas, {0, 0}, {1, 1})->AddComponent<TickTimer>();
    int fired = 0;
    TickTimerTest() {
        TickTimer::SetClock([this] { return now; });
        bar->aniTime = 0;
        timer->m_timer = text->RefAs<engine::Text>();
        timer->m_progress = bar->RefAs<ProgressBar>();
        timer->m_onTimeCallBack.AddListener([this] { ++fired; });
    }
    // The installed clock captures this fixture, so it must not stay in place after the fixture is
    // gone.
    ~TickTimerTest() override { TickTimer::SetClock(nullptr); }
    // One physics step each (frames of 0.02 s), the clock moved first.
    void StepsAt(uint32_t clock, int steps = 1) {
        now = clock;
        Step(0.02, steps);
    }
};

TEST_F(TickTimerTest, ShowsHoursMinutesSecondsAndTheElapsedShare) {
    timer->SetUpNeedTime(7450);
    // 3725 s is 1 h, 2 min and 5 s. Of the full 7450 s the other 3725 have passed, so the bar
    // stands at 0.5.
    timer->SetEndTime(now + 3725);
    EXPECT_EQ(text->text(), "01:02:05");
    EXPECT_NEAR(bar->Value(), 0.5f, 1e-4);
    StepsAt(now + 1);
    EXPECT_EQ(text->text(), "01:02:04");
    timer->SetEndTime(now + 360000 + 59);  // hours may take more digits
    EXPECT_EQ(text->text(), "100:00:59");
}

// The mend: no full duration shows a full bar.
TEST_F(TickTimerTest, AnEndInThePastShowsZeroAndAFullBarAndNeverFires) {
    timer->SetEndTime(now - 10);
    EXPECT_EQ(text->text(), "00:00:00");
    EXPECT_FLOAT_EQ(bar->Value(), 1.0f);
    // The timer is already off when SetEndTime returns, so moving the clock on below cannot fire
    // the callback.
    EXPECT_FALSE(timer->m_bEnable);
    StepsAt(now + 5, 10);
    EXPECT_EQ(fired, 0);
}

// Refreshes come at +5, +10 and +15, showing 7, 2 and then 0 rather than a negative rest. The
// callback waits for the step after the one that reached zero, hence +16.
TEST_F(TickTimerTest, WithATickOfFiveItRefreshesEveryFiveSecondsAndEndsUpToFiveLate) {
    timer->TickTime = 5;
    timer->SetUpNeedTime(12);
    const uint32_t start = now;
    timer->SetEndTime(start + 12);
    std::vector<std::string> texts{text->text()};
    uint32_t firedAt = 0;
    for (uint32_t t = start + 1; t <= start + 20 && !firedAt; ++t) {
        StepsAt(t);
        if (text->text() != texts.back()) texts.push_back(text->text());
        if (fired && !firedAt) firedAt = t;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"00:00:12", "00:00:07", "00:00:02", "00:00:00"}));
    EXPECT_EQ(firedAt, start + 16);  // the refresh at +15 passed the end; the next step fires
    EXPECT_EQ(fired, 1);
    EXPECT_FLOAT_EQ(bar->Value(), 1.0f);
    StepsAt(now + 10, 5);
    EXPECT_EQ(fired, 1);
}

TEST_F(TickTimerTest, TheEventHoldsOneListenerAndTheServerClockIsTheDefault) {
    int other = 0;
    // Replaces the fixture's listener instead of joining it, so fired stays 0 below.
    timer->m_onTimeCallBack.AddListener([&] { ++other; });
    EXPECT_EQ(timer->m_onTimeCallBack.listenerCount(), 1);
    timer->SetEndTime(now + 1);
    // Two steps are needed: the first refreshes to zero and the second fires.
    StepsAt(now + 1, 2);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(other, 1);
    TickTimer::SetClock(nullptr);
    EXPECT_EQ(TickTimer::Now(), 0u);  // no application manager: no server time yet
}

}  // namespace
