/*
 * Checks that pointer and selection events on a UI element reach the handler set for them, both by
 * direct calls and through the event system with a hand-driven pointer. Handlers append a word to
 * a shared list, which is read as one string and so also proves the order. With the pointer, a
 * press, move or release is followed by a Step that delivers it. The later cases cover drags
 * shared with a scroll list and a handler that throws.
 */
#include "host/ui/UIEventListener.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/UiFixture.h"
#include "engine/core/Log.h"
#include "engine/ui/ScrollRect.h"

namespace {

struct UIEventListenerTest : ::testing::Test, velto_test::UiFixture {
    // Must stay declared before events: members are initialised in this order, and Events takes
    // the source.
    std::shared_ptr<engine::ManualPointerSource> pointer = std::make_shared<engine::ManualPointerSource>();
    engine::EventSystem* events = Events(pointer);
    engine::GameObject* canvas = MakeCanvas("Canvas");
    std::vector<std::string> heard;

    VoidDelegate Note(const std::string& what) {
        return VoidDelegate([this, what](engine::PointerEventData&) { heard.push_back(what); });
    }
    // Empties the list after reading, so each check covers just what came since the last one.
    std::string Heard() {
        std::string s;
        for (auto& h : heard) s += (s.empty() ? "" : " ") + h;
        heard.clear();
        return s;
    }
};

TEST_F(UIEventListenerTest, EachEntryPointCallsItsOwnHandler) {
    auto* img = ImageBox("Cell", canvas, {0, 0}, {100, 100});
    UIEventListener* l = UIEventListener::Get(img->gameObject());
    EXPECT_EQ(UIEventListener::Get(img->gameObject()), l);  // one per element
    EXPECT_EQ(UIEventListener::Get(nullptr), nullptr);
    l->onClick = Note("click");
    l->onDown = Note("down");
    l->onEnter = Note("enter");
    l->onExit = Note("exit");
    l->onUp = Note("up");
    l->onSelect = Note("select");
    l->onUpdateSelect = Note("updateSelect");
    l->onBeginDrag = Note("begin");
    l->onDrag = Note("drag");
    l->onEndDrag = Note("end");
    engine::PointerEventData e(events);
    engine::BaseEventData b(events);
    l->OnPointerClick(e);
    l->OnPointerDown(e);
    l->OnPointerEnter(e);
    l->OnPointerExit(e);
    l->OnPointerUp(e);
    l->OnSelect(b);
    l->OnUpdateSelected(b);
    l->OnBeginDrag(e);
    l->OnDrag(e);
    l->OnEndDrag(e);
    EXPECT_EQ(Heard(), "click down enter exit up select updateSelect begin drag end");
    // Handlers left as none do nothing.
    l->onClick = {};
    l->OnPointerClick(e);
    EXPECT_EQ(Heard(), "");
    // Through the event system: a tap.
    pointer->Press(0, {400, 300});
    Step(0.02);
    pointer->Release(0);
    Step(0.02);
    // No click is heard because onClick was cleared above; exit comes with the release although
    // the pointer never moved away.
    EXPECT_EQ(Heard(), "enter down up exit");
}

TEST_F(UIEventListenerTest, ACellWithoutDragHandlersLeavesDragsToItsList) {
    auto* view = ImageBox("View", canvas, {0, 0}, {300, 300});
    auto* scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
    auto* content = Box("Content", view->gameObject(), {0, 0}, {300, 900});
    scroll->content = content->transform()->RefAs<engine::RectTransform>();
    // With horizontal and inertia off, the content moves along y and stops with the pointer, so
    // its position can be compared after the release.
    scroll->horizontal = false;
    scroll->inertia = false;
    auto* cell = ImageBox("Cell", content, {0, 0}, {300, 100});
    UIEventListener* l = UIEventListener::Get(cell->gameObject());
    l->onClick = Note("click");
    const float before = dynamic_cast<engine::RectTransform*>(content->transform())->anchoredPosition().y;
    pointer->Press(0, {400, 300});
    Step(0.02);
    // Five moves of 20 make 100 in all; the check below asks for more than 50 of it, not the exact
    // distance.
    for (int i = 1; i <= 5; ++i) {
        pointer->Move(0, {400, 300.0f + 20.0f * static_cast<float>(i)});
        Step(0.02);
    }
    pointer->Release(0);
    Step(0.02);
    EXPECT_GT(dynamic_cast<engine::RectTransform*>(content->transform())->anchoredPosition().y, before + 50);
    EXPECT_EQ(Heard(), "");  // a drag is no click
    // With a drag handler the cell keeps the drag.
    dynamic_cast<engine::RectTransform*>(content->transform())->SetAnchoredPosition({0, before});
    // Setting onDrag is what makes the cell take the drag; the content was put back first so that
    // the cell lies under the pointer again.
    l->onDrag = Note("drag");
    pointer->Press(0, {400, 300});
    Step(0.02);
    pointer->Move(0, {400, 340});
    Step(0.02);
    pointer->Release(0);
    Step(0.02);
    EXPECT_EQ(Heard(), "drag click");  // released over the object that took the press
}

TEST_F(UIEventListenerTest, AThrowingHandlerIsLoggedAndTheFrameGoesOn) {
    engine::ScopedLogCapture log;
    auto* img = ImageBox("Cell", canvas, {0, 0}, {100, 100});
    UIEventListener* l = UIEventListener::Get(img->gameObject());
    // Throws inside event dispatch; the release one frame later must still reach onUp, and the log
    // must name the element's path and the exception text.
    l->onDown = VoidDelegate([](engine::PointerEventData&) { throw std::runtime_error("boom"); });
    l->onUp = Note("up");
    pointer->Press(0, {400, 300});
    Step(0.02);
    pointer->Release(0);
    Step(0.02);
    EXPECT_EQ(Heard(), "up");
    EXPECT_TRUE(log.Contains("Canvas/Cell"));
    EXPECT_TRUE(log.Contains("boom"));
}

}  // namespace
