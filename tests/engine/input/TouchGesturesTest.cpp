/*
 * Plays scripted or injected touches through the engine and checks which gestures the recogniser
 * reports, in what order and with what amounts. Input flows one way within a frame: events are
 * injected, the input hook applies them, a second hook calls Process with the unscaled time, and
 * subscribers collect the reports in a list. The tests then sum the per-frame deltas or compare
 * the sequence of event types. Hook order matters, as the recogniser has to see the touches of the
 * current frame. The engine clock runs on between plays, so later scripts in a test use later
 * times.
 */
#include "engine/input/TouchGestures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/TouchScript.h"

using engine::Gesture;
using engine::GestureEvent;
using engine::Input;
using engine::TouchGestures;
using engine::TouchPhase;

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct TouchGesturesTest : ::testing::Test, velto_test::EngineFixture {
    TouchGestures gestures;
    // The reports of every event type in the order they came; tests clear it between plays.
    std::vector<Gesture> seen;
    int inputHook = 0;

    TouchGesturesTest() {
        inputHook = Input::Attach(engine);
        // After the input hook: the recogniser reads this frame's touches.
        engine.AddHook(engine::Phase::Input, [this] { gestures.Process(engine.time().unscaledTime); });
        // Relies on the event values running from 0 without gaps.
        for (int e = 0; e < engine::kGestureEventCount; ++e)
            gestures.Subscribe(GestureEvent(e), [this](const Gesture& g) { seen.push_back(g); });
    }
    ~TouchGesturesTest() override { Input::Reset(); }

    // Script times are read against the engine clock, not from the start of this call: after 1.5 s
    // of play, the next script has to begin later, for example at t=1.6. The player lives only for
    // this call, so the seconds must cover the whole script.
    void Play(const std::string& script, double seconds) {
        std::string err;
        auto s = engine::TouchScript::Parse(script, &err);
        ASSERT_TRUE(s) << err;
        engine::TouchScriptPlayer player(engine, std::move(*s));
        // The extra frame makes up for the fraction that int() cuts off.
        Step(kFrame, int(seconds / kFrame) + 1);
    }
    int Count(GestureEvent e) const {
        int n = 0;
        for (auto& g : seen) n += g.type == e;
        return n;
    }
    // Leaves out TouchDown unless asked, so that expected sequences list only the starts, ends and
    // recognised gestures.
    std::vector<GestureEvent> Sequence(bool withDown = false) const {
        std::vector<GestureEvent> out;
        for (auto& g : seen)
            if (withDown || g.type != GestureEvent::TouchDown) out.push_back(g.type);
        return out;
    }
};

TEST_F(TouchGesturesTest, ScriptedPinchSumsToTheDistanceChangeWithOneEnd) {
    // Two fingers around the centre (400, 300) go from 100 px apart to 200 px in one second, so
    // the deltas must add up to 100.
    Play("t=0.1 pinch 400 300 100 200 1\n", 1.5);
    float sum = 0;
    for (auto& g : seen)
        if (g.type == GestureEvent::Pinch) {
            sum += g.deltaPinch;
            EXPECT_EQ(g.touchCount, 2);
            EXPECT_NEAR(g.position.x, 400, 1e-3);  // the midpoint
            EXPECT_NEAR(g.position.y, 300, 1e-3);
        }
    EXPECT_NEAR(sum, 100.0f, 1.0f);
    // One second is about 60 frames. The bound leaves slack but still shows that the pinch is
    // reported along the way and not as one jump.
    EXPECT_GT(Count(GestureEvent::Pinch), 30);
    EXPECT_EQ(Count(GestureEvent::PinchEnd), 1);
    EXPECT_EQ(Count(GestureEvent::Twist), 0);
    EXPECT_EQ(Count(GestureEvent::SimpleTap), 0);
    // Closing fingers pinch negatively.
    seen.clear();
    Play("t=1.6 pinch 400 300 300 100 0.5\n", 1.0);
    sum = 0;
    for (auto& g : seen) sum += g.type == GestureEvent::Pinch ? g.deltaPinch : 0.0f;
    // From 300 px down to 100 px.
    EXPECT_NEAR(sum, -200.0f, 1.0f);
}

TEST_F(TouchGesturesTest, ScriptedTwistSumsToTheTurnCounterClockwisePositive) {
    // A quarter turn in one second; finger=3 shows that the pair need not include finger 0.
    Play("t=0.1 twist 400 300 90 1 finger=3\n", 1.5);
    float sum = 0;
    for (auto& g : seen)
        if (g.type == GestureEvent::Twist) sum += g.twistAngle;
    EXPECT_NEAR(sum, 90.0f, 0.5f);
    EXPECT_EQ(Count(GestureEvent::Pinch), 0);  // the span stays 200 px
    seen.clear();
    Play("t=1.6 twist 400 300 -200 1\n", 1.5);  // past the half turn, the other way
    sum = 0;
    for (auto& g : seen) sum += g.type == GestureEvent::Twist ? g.twistAngle : 0.0f;
    // The sum is made of small steps of about 3.3 degrees a frame. Comparing only the start and
    // end angles would fold -200 into +160.
    EXPECT_NEAR(sum, -200.0f, 0.5f);
}

TEST_F(TouchGesturesTest, OneFingerGesturesInOrder) {
    using E = GestureEvent;
    // In the third case the finger rests for 1.2 s, which makes it a long tap and rules out the
    // simple tap. In the fourth it moves by only 5 px.
    struct Case {
        const char* script;
        std::vector<E> expected;
    } cases[] = {
        {"t=0.1 tap 100 100\n", {E::TouchStart, E::SimpleTap, E::TouchUp}},
        {"t=0.1 drag 100 100 300 100 0.3\n", {E::TouchStart, E::SwipeStart, E::Swipe, E::SwipeEnd, E::TouchUp}},
        {"t=0.1 down 100 100\nt=1.3 up\n", {E::TouchStart, E::LongTapStart, E::LongTapEnd, E::TouchUp}},
        // Under the swipe threshold it is still a tap.
        {"t=0.1 down 100 100\nt=0.2 move 105 100\nt=0.3 up\n", {E::TouchStart, E::SimpleTap, E::TouchUp}},
    };
    double t0 = 0;
    for (auto& c : cases) {
        seen.clear();
        std::string script = c.script;
        // Shift each case to start after the previous one.
        std::string shifted;
        size_t pos = 0;
        // Each line has to end in a newline: without one, find returns npos, pos wraps round to 0
        // and the loop starts again.
        while (pos < script.size()) {
            size_t end = script.find('\n', pos);
            std::string line = script.substr(pos, end - pos);
            const size_t sp = line.find(' ');
            // Adds t0 to the number between "t=" and the first space and keeps the rest. With t0 =
            // 1.6, "t=0.1 tap 100 100" becomes "t=1.700000 tap 100 100".
            shifted += "t=" + std::to_string(std::stod(line.substr(2, sp - 2)) + t0) + line.substr(sp) + "\n";
            pos = end + 1;
        }
        // Long enough for the slowest case, whose finger lifts at 1.3 s.
        Play(shifted, 1.6);
        t0 = engine.time().unscaledTime;
        auto got = Sequence();
        // Swipes repeat; compare with runs collapsed.
        got.erase(std::unique(got.begin(), got.end()), got.end());
        EXPECT_EQ(got, c.expected) << c.script;
        // Checked on its own because Sequence leaves this event out.
        EXPECT_GT(Count(E::TouchDown), 0) << c.script;
    }
}

TEST_F(TouchGesturesTest, SwipeDeltasAddUpToTheDrag) {
    Play("t=0.1 drag 100 100 400 250 0.5\n", 1.0);
    glm::vec2 sum{0};
    for (auto& g : seen)
        if (g.type == GestureEvent::Swipe) {
            sum += g.deltaPosition;
            EXPECT_EQ(g.touchCount, 1);
        }
    // The drag runs from (100, 100) to (400, 250). Summing to the full way shows that the movement
    // before the swipe was recognised is not lost.
    EXPECT_NEAR(sum.x, 300, 1e-2);
    EXPECT_NEAR(sum.y, 150, 1e-2);
}

TEST_F(TouchGesturesTest, FingerOnUiStartsNoGestureUnlessSwitchedOn) {
    auto* button = world.CreateObject("button");
    // Everything left of x = 200 counts as the button.
    gestures.uiHit = [button](glm::vec2 p) -> engine::GameObject* { return p.x < 200 ? button : nullptr; };
    Play("t=0.1 drag 100 100 400 100 0.3\n", 0.6);
    // The drag leaves the button on its way to x = 400 and still reports nothing: where the finger
    // went down decides.
    EXPECT_TRUE(seen.empty());
    Play("t=0.8 drag 300 100 500 100 0.3\n", 0.6);  // beside the button
    EXPECT_GT(Count(GestureEvent::Swipe), 0);
    EXPECT_EQ(seen.front().pickedObject.get(), nullptr);

    seen.clear();
    gestures.settings.gesturesOverUI = true;
    Play("t=1.5 drag 100 100 400 100 0.3\n", 0.6);
    ASSERT_GT(Count(GestureEvent::Swipe), 0);
    // The same path as the first drag. With the setting on it is reported, and its first event
    // carries the button it started on.
    EXPECT_TRUE(seen.front().isOverGui);
    EXPECT_EQ(seen.front().pickedObject.get(), button);
}

TEST_F(TouchGesturesTest, SecondFingerTurnsASwipeIntoAPairAndTheRestFingerIsSpent) {
    // Finger 0 swipes from x = 100 to 200. Finger 1 lands at 400, which ends the swipe and starts
    // a pair, then moves to 500 and lifts, which ends the pair. Finger 0 goes on to 300, but it is
    // spent: it gives no new swipe, only its own TouchUp.
    Play("t=0.1 down 100 100\nt=0.2 move 200 100\n"
         "t=0.3 down 400 100 finger=1\nt=0.4 move 500 100 finger=1\n"
         "t=0.5 up 500 100 finger=1\nt=0.6 move 300 100\nt=0.7 up\n",
         1.0);
    using E = GestureEvent;
    auto got = Sequence();
    got.erase(std::unique(got.begin(), got.end()), got.end());
    const std::vector<E> want{E::TouchStart, E::SwipeStart, E::Swipe, E::SwipeEnd, E::TouchStart,
                              E::Pinch,      E::PinchEnd,   E::TouchUp};
    EXPECT_EQ(got, want);
    // The two are neighbours in the sequence, so std::unique merged them into one above; the raw
    // count tells them apart.
    EXPECT_EQ(Count(E::TouchUp), 2);  // the pair's, then the spent finger's
    int pinchCount = 0;
    float sum = 0;
    for (auto& g : seen)
        if (g.type == E::Pinch) {
            ++pinchCount;
            sum += g.deltaPinch;
        }
    EXPECT_NEAR(sum, 100, 1e-3);  // 200 apart, then 300
}

TEST_F(TouchGesturesTest, SubscribersAddedOrRemovedDuringAReport) {
    // A recogniser of its own, so the subscribers of the fixture do not mix with the ones under
    // test.
    TouchGestures g;
    std::vector<std::string> calls;
    int second = 0;
    g.Subscribe(GestureEvent::TouchStart, [&](const Gesture&) {
        calls.push_back("a");
        // Captured by reference, because the id is assigned only after this subscription; it is
        // set by the time the first report runs.
        g.Unsubscribe(second);
        g.Subscribe(GestureEvent::TouchStart, [&](const Gesture&) { calls.push_back("late"); });
    });
    second = g.Subscribe(GestureEvent::TouchStart, [&](const Gesture&) { calls.push_back("b"); });
    engine.AddHook(engine::Phase::Input, [&] { g.Process(engine.time().unscaledTime); });
    Input::InjectTouch(0, TouchPhase::Began, {10, 10});
    Step(kFrame);
    // Within one report, "b" is removed before its turn and is not called, and the subscriber just
    // added has to wait for the next report.
    EXPECT_EQ(calls, std::vector<std::string>{"a"});
    Input::InjectTouch(0, TouchPhase::Ended, {10, 10});
    Input::InjectTouch(0, TouchPhase::Began, {10, 10});
    // The end and the new beginning belong to the same finger and cannot both show in one frame,
    // so a few frames are stepped.
    Step(kFrame, 3);
    // The second report calls "a" and the subscriber added during the first. The one added during
    // this report is again not called.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a", "late"}));
}

TEST_F(TouchGesturesTest, WheelPinchesAndRightDragTwists) {
    Input::InjectMouseMove({300, 200});
    Input::InjectMouseWheel(2);
    Step(kFrame);
    Input::InjectMouseWheel(-1);
    // Half a second without the wheel, after which the pinch counts as over.
    Step(kFrame, 30);
    ASSERT_EQ(Count(GestureEvent::Pinch), 2);
    // Two notches give 40, so one notch is worth 20, and the sign follows the wheel.
    EXPECT_FLOAT_EQ(seen[0].deltaPinch, 40);
    EXPECT_EQ(seen[0].position, glm::vec2(300, 200));
    EXPECT_FLOAT_EQ(seen[1].deltaPinch, -20);
    // One end for both wheel turns: the second came a frame after the first and continued the same
    // pinch.
    EXPECT_EQ(Count(GestureEvent::PinchEnd), 1);

    seen.clear();
    Input::InjectMouseButton(1, true, {300, 200});
    Step(kFrame);
    Input::InjectMouseMove({340, 200});
    Step(kFrame);
    Input::InjectMouseButton(1, false, {340, 200});
    Input::InjectMouseMove({400, 200});  // released: no twist
    Step(kFrame, 2);
    // The 40 px to the right while the button was held give -20, half a degree per pixel; the
    // later 60 px add nothing.
    ASSERT_EQ(Count(GestureEvent::Twist), 1);
    EXPECT_FLOAT_EQ(seen[0].twistAngle, -20);  // right = clockwise
    EXPECT_EQ(Count(GestureEvent::SimpleTap), 0);
}

}  // namespace
