/*
 * Builds a small paged scroll view and checks which page is selected, where the view glides, which
 * change events fire and how many pages and grid items exist. The fixture wires the scroll view
 * and two inactive templates, then runs one frame, so a test begins with a view that has no pages.
 * InitPage gives the template and page count, and LayoutNorPage or LayoutGrid then creates the
 * pages; the order matters, because PageTo is refused until pages exist. Two vectors record the
 * callbacks in order.
 */
#include "host/ui/UIPageView.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/EventData.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFixture.h"
#include "host/resources/UiComponentTypes.h"
#include "host/ui/UIPageViewMark.h"
#include "host/ui/UiControlTypes.h"

namespace {

// A 200-wide pager over a horizontal row of 200-wide pages.
struct UIPageViewTest : ::testing::Test, velto_test::UiFixture {
    // Members are initialised in declaration order, so a parent must be declared above the objects
    // built under it.
    engine::GameObject* canvas = MakeCanvas("Canvas");
    engine::GameObject* view = Box("View", canvas, {0, 0}, {200, 100});
    engine::ScrollRect* scroll = view->AddComponent<engine::ScrollRect>();
    engine::GameObject* content = Child("Content", view);
    engine::GameObject* page = Child("Page", content);
    engine::GameObject* item = Child("Item", canvas);
    UIPageView* pv = nullptr;
    std::vector<int> changes;
    // Pairs the name of the item's parent with the item's index.
    std::vector<std::pair<std::string, int>> made;
    engine::ScopedLogCapture log;

    UIPageViewTest() {
        scroll->vertical = false;
        scroll->inertia = false;
        RegisterUiComponentTypes();
        RegisterUiControlTypes();
        // Three pages wide; the pages' own places do not matter here.
        Place(content, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {600, 0});
        // The content is 600 wide in a 200-wide view, so 400 can scroll and an offset of 200 is
        // normalized position 0.5.
        scroll->content = content->transform()->RefAs<engine::RectTransform>();
        Place(page, {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {200, 0});
        page->SetActive(false);
        item->SetActive(false);
        pv = view->AddComponent<UIPageView>();
        // Set before any layout, so the event for the first page is recorded too.
        pv->OnPageChanged = engine::Delegate<int>([this](int i) { changes.push_back(i); });
        pv->CreateItemCall = engine::Delegate<engine::GameObject*, int>(
            [this](engine::GameObject* o, int i) { made.push_back({o->parent()->name(), i}); });
        Step(0.02);
    }
    engine::PointerEventData drag;
};

TEST_F(UIPageViewTest, NormalPagesSitAtEvenPositionsAndTheFirstIsSelected) {
    pv->InitPage(page, 3);
    pv->LayoutNorPage();
    EXPECT_EQ(pv->createPage, 3);
    // Page i of n sits at i / (n - 1): 0/2, 1/2 and 2/2.
    EXPECT_EQ(pv->posList, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(changes, (std::vector<int>{0}));
    EXPECT_EQ(pv->GetCurrentPageIndex(), 0);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[2].second, 2);
    EXPECT_TRUE(pv->pageList[1]->activeSelf());
    EXPECT_EQ(pv->pageList[1]->parent(), content);
}

TEST_F(UIPageViewTest, AReleaseAtPointThreeLandsOnPageOneAndTheViewGlidesThere) {
    pv->InitPage(page, 3);
    pv->LayoutNorPage();
    Step(0.02, 5);
    pv->OnBeginDrag(drag);
    scroll->SetHorizontalNormalizedPosition(0.3f);
    Step(0.02, 3);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.3f, 1e-3);  // no glide while dragging
    pv->OnEndDrag(drag);
    // From 0.3 page 0 is 0.3 away and page 1, at 0.5, only 0.2, so the nearer one wins.
    EXPECT_EQ(pv->GetCurrentPageIndex(), 1);
    EXPECT_FLOAT_EQ(pv->targethorizontal, 0.5f);
    EXPECT_EQ(changes.back(), 1);
    // Two hundred frames of 0.02 make four seconds for the glide to settle.
    Step(0.02, 200);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.5f, 1e-3);
}

TEST_F(UIPageViewTest, GridPagesAreMadeOneAheadOfTheUser) {
    pv->InitPage(page, 5);
    // Two by three gives six items a page; two pages are made at first, hence 12 items rather than
    // 30.
    pv->LayoutGrid(item, 2, 3);
    EXPECT_EQ(pv->createPage, 2);
    ASSERT_EQ(pv->gridList.size(), 12u);
    // 7 / 6 is page 1. 12 / 6 is page 2, which does not exist yet, so the template page comes back
    // instead.
    EXPECT_EQ(pv->GetGridParentByPos(7), pv->pageList[1].get());
    EXPECT_EQ(pv->GetGridParentByPos(12), page);  // not made yet
    EXPECT_EQ(pv->gridList[7]->parent(), pv->pageList[1].get());
    pv->PageTo(1);  // the last page made: one more comes
    EXPECT_EQ(pv->createPage, 3);
    ASSERT_EQ(pv->gridList.size(), 18u);
    EXPECT_EQ(made.back().second, 17);
    // The target is read after the change: page 1 of three sits at 0.5.
    EXPECT_FLOAT_EQ(pv->targethorizontal, 0.5f);
    // Pages 2 and 3 each bring one more page; at page 4 all five exist and the count stops, giving
    // 5 * 6 = 30 items.
    pv->PageTo(2);
    pv->PageTo(3);
    pv->PageTo(4);
    EXPECT_EQ(pv->createPage, 5);
    EXPECT_EQ(pv->gridList.size(), 30u);
}

// The mends: PageTo is checked before any event; zero rows or columns and
// a drag end with no pages are refused quietly.
TEST_F(UIPageViewTest, BadPagesAndGridsAreRefused) {
    pv->InitPage(page, 5);
    for (int i = 0; i < 5; ++i) pv->PageTo(i);  // no pages yet: all refused
    pv->OnEndDrag(drag);
    EXPECT_TRUE(changes.empty());
    pv->LayoutNorPage();
    // The layout has just raised its own event for page 0, which must not count below.
    changes.clear();
    pv->PageTo(9);
    pv->PageTo(-1);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(pv->GetCurrentPageIndex(), 0);
    EXPECT_NE(log.Lines().back().text.find("no page -1"), std::string::npos);
    // A second view, because pv already has its pages. With zero rows it must end with no page and
    // no grid mode.
    UIPageView* other = Child("Other", canvas)->AddComponent<UIPageView>();
    other->InitPage(page, 2);
    other->LayoutGrid(item, 0, 3);
    EXPECT_EQ(other->createPage, 0);
    EXPECT_FALSE(other->layoutGridItem);
}

TEST_F(UIPageViewTest, MarksFollowThePagesAndKeepAHandlerSetBefore) {
    pv->InitPage(page, 3);
    auto* group = Child("Marks", canvas)->AddComponent<engine::ToggleGroup>();
    auto* prefab = Child("Mark", canvas)->AddComponent<engine::Toggle>();
    prefab->gameObject()->SetActive(false);
    auto* marks = Child("Pager", canvas)->AddComponent<UIPageViewMark>();
    marks->toggleGroup = group->RefAs<engine::ToggleGroup>();
    marks->togglePrefab = prefab->RefAs<engine::Toggle>();
    marks->pageView = pv->RefAs<UIPageView>();
    marks->count = 3;
    // The marks are built during this frame, so their references and count have to be set before
    // it.
    Step(0.02);
    ASSERT_EQ(marks->toggleList.size(), 3u);
    EXPECT_TRUE(marks->toggleList[0]->isOn());
    pv->LayoutNorPage();
    // The marks share a toggle group, so switching on mark 2 switches off mark 0.
    pv->PageTo(2);
    EXPECT_TRUE(marks->toggleList[2]->isOn());
    EXPECT_FALSE(marks->toggleList[0]->isOn());
    EXPECT_EQ(changes, (std::vector<int>{0, 2}));  // the handler set before still runs
    // There are only three marks: an index past them leaves the selection as it was.
    marks->OnPageChanged(7);
    EXPECT_TRUE(marks->toggleList[2]->isOn());
}

}  // namespace
