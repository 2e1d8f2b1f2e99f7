/*
 * Drives a scrolling view with a hand-fed pointer and a fixed clock, then reads the content's
 * anchored y, which grows as the content moves up. Pointer input is followed by a Frame that steps
 * the world. DragBy leaves the pointer down; Release ends the gesture and itself spends a frame,
 * which matters when a position or velocity is read around it.
 */
#include "engine/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include <memory>

#include "UiFixture.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Scrollbar.h"

using namespace engine;

namespace {

// A 200 x 100 view at the screen centre over a 200 x 300 content anchored
// to its top: vertical scroll positions run from 0 (top) to 200 (bottom).
class ScrollRectTest : public ::testing::Test, public velto_test::UiFixture {
protected:
    // These initialisers run in declaration order and build on earlier members (events needs
    // pointer, view needs canvas, scroll needs view), so the order must stay.
    std::shared_ptr<ManualPointerSource> pointer = std::make_shared<ManualPointerSource>();
    EventSystem* events = Events(pointer);
    GameObject* canvas = MakeCanvas("canvas");
    GameObject* view = ImageBox("view", canvas, {0, 0}, {200, 100})->gameObject();
    ScrollRect* scroll = view->AddComponent<ScrollRect>();
    RectTransform* content = nullptr;

    ScrollRectTest() {
        view->AddComponent<RectMask2D>();
        auto* c = Child("content", view);
        content = Place(c, {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 300});
        scroll->content = content->RefAs<RectTransform>();
        scroll->horizontal = false;
        Frame();
    }
    void Frame() { Step(1.0 / 60.0); }
    float Y() const { return content->anchoredPosition().y; }
    // Presses at the centre, passes the drag threshold, then moves by dy.
    void DragBy(float dy, int steps = 1) {
        // Scrolling counts from y 310, past the threshold, so dy is the full distance asked for.
        // With dy 60 and 6 steps the pointer goes to 320, 330 and on to 370, one step a frame.
        pointer->Press(0, {400, 300});
        Frame();
        pointer->Move(0, {400, 310});
        Frame();
        for (int i = 1; i <= steps; ++i) {
            pointer->Move(0, {400, 310 + dy * i / steps});
            Frame();
        }
    }
    void Release() {
        pointer->Release(0);
        Frame();
    }
};

TEST_F(ScrollRectTest, ClampedStopsAtTheEnds) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    // The drag asks for 500, but the range ends at 300 - 100 = 200. The later move to -400 asks
    // for less than 0 and stops there.
    DragBy(500);
    EXPECT_FLOAT_EQ(Y(), 200);
    pointer->Move(0, {400, -400});
    Frame();
    EXPECT_FLOAT_EQ(Y(), 0);
    Release();
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_NEAR(Y(), 0, 1e-3f);
}

TEST_F(ScrollRectTest, ElasticStretchesThenSpringsBackOnTheClock) {
    scroll->movementType = ScrollRect::MovementType::Elastic;
    DragBy(-100);  // pulls the top of the content down into the view
    // An overshoot of 100 in a 100-high view is damped to about 35.48, negative because the
    // content hangs below its top position.
    const float stretched = -ScrollRect::RubberDelta(100, 100);
    EXPECT_NEAR(Y(), stretched, 1e-3f);
    EXPECT_NEAR(stretched, -35.48f, 0.01f);
    Release();
    float last = Y();
    for (int i = 0; i < 60; ++i) {
        Frame();
        EXPECT_GE(Y(), last - 1e-4f) << "springs back without turning";
        EXPECT_LE(Y(), 0.01f) << "without overshooting the edge";
        last = Y();
    }
    EXPECT_NEAR(Y(), 0, 0.5f);
    // Halfway back well within the spring time.
    DragBy(-100);
    Release();
    for (int i = 0; i < 6; ++i) Frame();  // 0.1 s
    // Release spends a frame too, so seven have passed. Both values are negative: greater means
    // nearer the edge.
    EXPECT_GT(Y(), stretched / 2);
}

TEST_F(ScrollRectTest, InertiaCarriesAFlingAndDecelerates) {
    scroll->movementType = ScrollRect::MovementType::Elastic;
    scroll->inertia = true;
    DragBy(60, 6);  // 10 px a frame = 600 px/s
    const float atRelease = Y();
    Release();
    const float v0 = scroll->velocity().y;
    EXPECT_GT(v0, 300);
    Frame();
    EXPECT_GT(Y(), atRelease);
    // Velocity falls by decelerationRate per second.
    const float before = scroll->velocity().y;
    for (int i = 0; i < 30; ++i) Frame();
    // Thirty frames are half a second, hence the exponent 0.5: about 0.367 of the speed remains.
    EXPECT_NEAR(scroll->velocity().y, before * std::pow(0.135f, 0.5f), before * 0.02f);
    for (int i = 0; i < 600; ++i) Frame();
    // Exactly zero is required, though decay alone would still leave a tiny speed after ten
    // seconds.
    EXPECT_EQ(scroll->velocity().y, 0);
    EXPECT_GE(Y(), 0);
    EXPECT_LE(Y(), 200.5f);

    scroll->inertia = false;
    scroll->SetVerticalNormalizedPosition(1);
    DragBy(60, 6);
    EXPECT_NEAR(Y(), 60, 1e-3f);
    Release();
    const float stopped = Y();
    Frame();
    EXPECT_FLOAT_EQ(Y(), stopped);
}

TEST_F(ScrollRectTest, NormalizedPositionAndScrollbar) {
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(Y(), 200);
    scroll->SetVerticalNormalizedPosition(0.25f);
    // Position 1 is the top and 0 the bottom, so y = (1 - 0.25) * 200.
    EXPECT_FLOAT_EQ(Y(), 150);

    glm::vec2 reported{-1};
    scroll->onValueChanged.AddListener([&](glm::vec2 v) { reported = v; });
    auto* barGo = ImageBox("bar", canvas, {150, 0}, {20, 100})->gameObject();
    auto* bar = barGo->AddComponent<Scrollbar>();
    bar->direction = Scrollbar::Direction::BottomToTop;
    auto* handle = Child("handle", barGo);
    Place(handle, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});
    bar->handleRect = handle->transform()->RefAs<RectTransform>();
    scroll->SetVerticalScrollbar(bar);
    scroll->SetVerticalNormalizedPosition(0.5f);
    Frame();
    EXPECT_NEAR(reported.y, 0.5f, 1e-4f);
    EXPECT_NEAR(bar->size(), 1.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(bar->value(), 0.5f, 1e-4f);
    // The link works both ways: moving the bar scrolls the content at once, with no Frame in
    // between.
    bar->SetValue(1);
    EXPECT_FLOAT_EQ(Y(), 0);
}

TEST_F(ScrollRectTest, WheelScrollsTheContent) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    pointer->Scroll(-1, {400, 300}, {0, -30});  // towards the user: further down the list
    Frame();
    EXPECT_FLOAT_EQ(Y(), 30);
    // From 30 this would reach -70, so the clamp holds it at the top.
    pointer->Scroll(-1, {400, 300}, {0, 100});
    Frame();
    EXPECT_FLOAT_EQ(Y(), 0);
}

}  // namespace
