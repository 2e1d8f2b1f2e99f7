/*
 * Checks how injected touch and mouse events turn into per-frame input state. The Inject calls
 * only queue events; stepping the engine runs the hook installed by Attach, which applies the
 * queue, and the queries then read the result for that frame. Tests therefore inject, step a frame
 * and look, in that order. The input state is static and shared by the whole process, so the
 * fixture attaches in its constructor and resets in its destructor to keep one test's touches out
 * of the next.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"

using engine::Input;
using engine::TouchPhase;

namespace {

struct InputTest : ::testing::Test, velto_test::EngineFixture {
    InputTest() { hook = Input::Attach(engine); }
    ~InputTest() override { Input::Reset(); }
    void Frame() { Step(1.0 / 60); }
    TouchPhase Phase0() { return Input::GetTouch(0).phase; }
    // The id from Attach, kept so that a test can remove the hook again.
    int hook = 0;
};

TEST_F(InputTest, InjectedEventsApplyAtTheNextFrame) {
    Input::InjectTouch(3, TouchPhase::Began, {10, 20});
    EXPECT_EQ(Input::touchCount(), 0);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Phase0(), TouchPhase::Began);
    Frame();
    // With no event in this frame, a finger that is down turns from Began to Stationary.
    EXPECT_EQ(Phase0(), TouchPhase::Stationary);
    Input::InjectTouch(3, TouchPhase::Moved, {15, 20});
    Input::InjectTouch(3, TouchPhase::Moved, {18, 24});
    Frame();
    EXPECT_EQ(Phase0(), TouchPhase::Moved);
    // The last move gives the position, and the delta runs from the previous frame's position:
    // (10, 20) to (18, 24) is (8, 4).
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(18, 24));
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(8, 4));  // moves in one frame add up
    Frame();
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(0, 0));
    Input::InjectTouch(3, TouchPhase::Ended, {18, 24});
    Frame();
    // An ended touch stays readable for one frame, so that its end can be seen, and is dropped in
    // the next.
    EXPECT_EQ(Phase0(), TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TapWithinOneFrameIsSeenOverTwoFrames) {
    Input::InjectMouseButton(0, true, {5, 6});
    // Applied in the same frame as the press, this release would hide the tap from code that polls
    // once a frame, so it waits for the next one.
    Input::InjectMouseButton(0, false, {5, 6});
    Input::InjectMouseButton(1, true, {5, 6});  // queued behind the held-back release
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_EQ(Phase0(), TouchPhase::Began);
    // The held-back release and the press of button 1 behind it both apply in this frame, which
    // keeps the order of the queue.
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_EQ(Phase0(), TouchPhase::Ended);
    Frame();
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetMouseButton(1));
    // Button 1 is held, yet there is no touch: only button 0 acts as a finger.
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, MouseAndFingerZeroAreOnePointer) {
    // Mouse drives touch 0.
    Input::InjectMouseMove({1, 1});
    Frame();
    // Moving the mouse with no button down shifts the pointer but makes no touch.
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::mousePosition(), glm::vec2(1, 1));
    Input::InjectMouseButton(0, true, {2, 2});
    Frame();
    Input::InjectMouseMove({7, 2});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Phase0(), TouchPhase::Moved);
    // Measured from the press at (2, 2) to (7, 2).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(5, 0));
    Input::InjectMouseButton(0, false, {7, 2});
    Frame();
    EXPECT_EQ(Phase0(), TouchPhase::Ended);

    // Touch 0 drives the mouse; other fingers do not.
    Frame();
    Input::InjectTouch(0, TouchPhase::Began, {30, 40});
    Input::InjectTouch(1, TouchPhase::Began, {90, 90});
    Frame();
    EXPECT_EQ(Input::touchCount(), 2);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // Finger 1 went down later at (90, 90) and left the mouse position alone.
    EXPECT_EQ(Input::mousePosition(), glm::vec2(30, 40));
}

TEST_F(InputTest, StrayAndOutOfRangeInputIsHarmless) {
    // Finger 4 never began, so its move and its end are dropped and create no touch.
    Input::InjectTouch(4, TouchPhase::Moved, {1, 1});
    Input::InjectTouch(4, TouchPhase::Ended, {1, 1});
    Input::InjectMouseButton(7, true, {1, 1});
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButton(7));
    EXPECT_FALSE(Input::GetMouseButton(-1));
    // An unknown button just reads as not pressed, but a touch index past the count throws;
    // callers check touchCount first.
    EXPECT_THROW(Input::GetTouch(0), std::out_of_range);
}

TEST_F(InputTest, DetachedHookStopsApplying) {
    engine.RemoveHook(hook);
    Input::InjectTouch(0, TouchPhase::Began, {1, 1});
    // The hook is what applies the queue. Without it the injected touch never becomes visible.
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

}  // namespace
