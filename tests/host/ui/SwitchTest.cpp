/*
 * Tests an on/off switch whose knob slides between two ends when touched. A tap flips the state,
 * calls the delegate and starts a tween, and touches are ignored until the knob has arrived.
 * Setting the state from code moves the knob without calling the delegate. The tests tap through a
 * manual pointer source and read the knob's x, which is 30 when on and -30 when off.
 */
#include "host/ui/Switch.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/tween/TweenRunner.h"
#include "engine/ui/UiFixture.h"
#include "host/ui/UIEventListener.h"

namespace {

struct SwitchTest : ::testing::Test, velto_test::UiFixture {
    std::shared_ptr<engine::ManualPointerSource> pointer = std::make_shared<engine::ManualPointerSource>();
    engine::EventSystem* events = Events(pointer);
    engine::GameObject* canvas = MakeCanvas("Canvas");
    engine::Image* track = ImageBox("Switch", canvas, {0, 0}, {100, 40});
    Switch* sw = nullptr;
    int calls = 0;
    bool last = false;

    SwitchTest() {
        sw = track->gameObject()->AddComponent<Switch>();
        sw->checkImage = ImageBox("On", track->gameObject(), {0, 0}, {100, 40})->RefAs<engine::Image>();
        sw->uncheckImage = ImageBox("Off", track->gameObject(), {0, 0}, {100, 40})->RefAs<engine::Image>();
        sw->switchImage = ImageBox("Knob", track->gameObject(), {0, 0}, {30, 30})->RefAs<engine::Image>();
        // The three images lie over the track. With raycasts off, the touch lands on the track,
        // which carries the Switch.
        for (auto* img : {sw->checkImage.get(), sw->uncheckImage.get(), sw->switchImage.get()}) img->raycastTarget = false;
        sw->onSwitch = OnSwitchDelegate([this](bool on) {
            ++calls;
            last = on;
        });
        // One frame with the images already assigned lets the switch settle before a test reads
        // the knob.
        Step(0.02);
    }
    float Knob() const { return sw->switchImage->rectTransform()->anchoredPosition().x; }
    void Tap() {
        pointer->Press(0, {400, 300});
        Step(0.02);
        pointer->Release(0);
        Step(0.02);
    }
};

TEST_F(SwitchTest, ADoubleTouchWithinTheKnobTravelTogglesOnce) {
    EXPECT_TRUE(sw->IsOn());
    // Half the track is 50; less a gap of 5 and half the 30-wide knob, that leaves 30.
    EXPECT_NEAR(Knob(), 50 - 5 - 15, 1e-4f);
    pointer->Press(0, {400, 300});
    Step(0.02);
    pointer->Release(0);
    Step(0.02);
    pointer->Press(0, {400, 300});  // 0.04 s later: the knob still moves
    Step(0.02);
    pointer->Release(0);
    // The extra frames let the slide finish, so the checks below see its end.
    Step(0.02, 10);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(last);
    EXPECT_FALSE(sw->IsOn());
    EXPECT_FALSE(sw->isMoving());
    EXPECT_NEAR(Knob(), -30, 1e-4f);
    EXPECT_FALSE(sw->checkImage->gameObject()->activeSelf());
    EXPECT_TRUE(sw->uncheckImage->gameObject()->activeSelf());
    Tap();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(sw->IsOn());
}

TEST_F(SwitchTest, WritingIsOnCallsNothingAndADisabledSwitchIsNotLeftMoving) {
    // The slide starts as with a tap, but calls stays 0, so code can set the switch from inside
    // its own delegate without a loop.
    sw->SetIsOn(false);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(sw->isMoving());
    track->gameObject()->SetActive(false);  // the move ends where it was headed
    EXPECT_FALSE(sw->isMoving());
    EXPECT_NEAR(Knob(), -30, 1e-4f);
    track->gameObject()->SetActive(true);
    sw->SetIsOn_NoAni(true);
    // Read without a Step: this variant puts the knob at its end at once.
    EXPECT_NEAR(Knob(), 30, 1e-4f);
    sw->interactable = false;
    Tap();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(sw->IsOn());
}

TEST_F(SwitchTest, TheKnobSlidesOnATweenAndAKilledTweenFreesTheSwitch) {
    Tap();  // off: the knob slides on the engine's tweens
    EXPECT_TRUE(sw->isMoving());
    const float midway = Knob();
    EXPECT_LT(midway, 30.0f);
    EXPECT_GT(midway, -30.0f);
    // A killed tween does not bring the knob to its end, so the switch must not wait for an
    // arrival before it accepts touches again.
    engine::TweenRunner::Current().KillAll();  // someone kills every tween
    Step(0.02);
    EXPECT_FALSE(sw->isMoving());
    Tap();  // touches work again
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(sw->IsOn());
    Step(0.02, 10);
    // The knob started this slide from wherever the killed tween left it and still has to end
    // exactly at 30.
    EXPECT_NEAR(Knob(), 30, 1e-4f);
}

}  // namespace
