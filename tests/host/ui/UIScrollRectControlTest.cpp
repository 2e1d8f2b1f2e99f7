/*
 * Checks a control that raises an event when a drag ends with a vertical scroll view at its
 * bottom. The control finds the scroll view on its own object or an ancestor, takes the scrollbar
 * from it, and judges the position by the bar's value. MakeVertical has to run first in a test,
 * since the object pointers are null until then. Two tests call OnEndDrag directly, and the last
 * one sends a real pointer drag through the event system.
 */
#include "host/ui/UIScrollRectControl.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/ui/EventData.h"
#include "engine/ui/PointerSource.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/UiFixture.h"

namespace {

struct UIScrollRectControlTest : ::testing::Test, velto_test::UiFixture {
    engine::GameObject* canvas = MakeCanvas("Canvas");
    engine::GameObject* view = nullptr;
    engine::ScrollRect* scroll = nullptr;
    engine::GameObject* content = nullptr;
    engine::Scrollbar* bar = nullptr;
    int ends = 0;
    engine::ScopedLogCapture log;
    engine::PointerEventData data;

    // The content is 600 tall in a 200-tall view and hangs from the top edge, so the view starts
    // at the top with 400 hidden below.
    void MakeVertical() {
        view = ImageBox("View", canvas, {0, 0}, {200, 200})->gameObject();
        scroll = view->AddComponent<engine::ScrollRect>();
        scroll->horizontal = false;
        scroll->inertia = false;
        content = Child("Content", view);
        Place(content, {0, 1}, {1, 1}, {0, 1}, {0, 0}, {0, 600});
        scroll->content = content->transform()->RefAs<engine::RectTransform>();
        bar = Box("Bar", canvas, {150, 0}, {10, 200})->AddComponent<engine::Scrollbar>();
        // With this direction the bar reads 0 at the bottom, the same sense as the vertical
        // normalized position.
        bar->direction = engine::Scrollbar::Direction::BottomToTop;
        scroll->SetVerticalScrollbar(bar);
    }
};

TEST_F(UIScrollRectControlTest, AVerticalViewAtTheBottomRaisesTheEventWhenADragEnds) {
    MakeVertical();
    // On the content, below the scroll view: found among its ancestors.
    auto* ctrl = content->AddComponent<UIScrollRectControl>();
    ctrl->OnDragEndCallBack().AddListener([this] { ++ends; });
    Step(0.02);
    EXPECT_EQ(ctrl->mScrollRect.get(), scroll);
    EXPECT_EQ(ctrl->mBar.get(), bar);
    EXPECT_EQ(ctrl->mValue, 0.0f);
    ctrl->OnEndDrag(data);
    EXPECT_EQ(ends, 0);  // at the top
    scroll->SetVerticalNormalizedPosition(0);
    // The control reads the bar, not the scroll view, so a frame passes for the bar to follow the
    // new position.
    Step(0.02);
    ctrl->OnEndDrag(data);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(log.Lines().back().text, "The ScrollRect No dibu!!!");
}

TEST_F(UIScrollRectControlTest, WithoutAScrollbarItOnlyLogs) {
    MakeVertical();
    // Unlinked before the control is added, so it never sees the bar that MakeVertical attached.
    scroll->SetVerticalScrollbar(nullptr);
    auto* ctrl = view->AddComponent<UIScrollRectControl>();
    ctrl->OnDragEndCallBack().AddListener([this] { ++ends; });
    Step(0.02);
    ctrl->OnEndDrag(data);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(log.Lines().back().text, "The ScrollRect No ScrollBar!!!");
}

// A real drag over a cell of the list: the view scrolls, and the end of
// the drag reaches the control on the content below it too.
TEST_F(UIScrollRectControlTest, ARealDragEndReachesAControlBelowTheScrollView) {
    MakeVertical();
    auto* cell = ImageBox("Cell", content, {0, 0}, {200, 600});
    (void)cell;
    auto* ctrl = content->AddComponent<UIScrollRectControl>();
    ctrl->OnDragEndCallBack().AddListener([this] { ++ends; });
    // Clamping stops the content at its end: the finger travels farther than the content can
    // scroll, and the bar must still read 0.
    scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    auto pointer = std::make_shared<engine::ManualPointerSource>();
    Events(pointer);
    Step(0.02);
    // Screen y grows upward: moving the finger up shows what lies below.
    pointer->Press(0, {400, 300});
    // The press gets a frame of its own, so the moves that follow count as a drag from that point.
    Step(0.02);
    // Ten moves of 50 carry the finger 500 up, past the 400 that is hidden.
    for (int i = 1; i <= 10; ++i) {
        pointer->Move(0, {400, 300.0f + 50.0f * i});
        Step(0.02);
    }
    pointer->Release(0);
    Step(0.02);
    EXPECT_NEAR(bar->value(), 0.0f, 1e-3);
    // Exactly one: the scroll view and the control both receive the drag end, yet the event must
    // not fire twice.
    EXPECT_EQ(ends, 1);
}

}  // namespace
