/*
 * Checks a vertical layout that stacks active children from the top, aligns them by pivot, names
 * them by their position and sizes its own height to fit. UpdateLayout does this at once, while
 * SetIsUpdateLayout counts requests and the layout runs in each frame as long as that count is
 * above zero. Removal by index relies on the names an earlier layout gave.
 */
#include "host/ui/UIVLayout.h"

#include <gtest/gtest.h>

#include "engine/ui/UiFixture.h"

namespace {

struct UIVLayoutTest : ::testing::Test, velto_test::UiFixture {
    engine::GameObject* canvas = MakeCanvas("Canvas");
    engine::GameObject* list = Box("List", canvas, {0, 0}, {300, 0});
    UIVLayout* layout = list->AddComponent<UIVLayout>();
    // Makes a child with centred anchors at (7, 7), values the layout would replace, so a child
    // still at (7, 7) was not laid out.
    engine::RectTransform* Item(glm::vec2 pivot, float h, float scaleY = 1) {
        auto* go = Child("x", list);
        auto* rt = Place(go, {0.5f, 0.5f}, {0.5f, 0.5f}, pivot, {7, 7}, {80, h});
        rt->localScale = {1, scaleY, 1};
        return rt;
    }
};

TEST_F(UIVLayoutTest, ChildrenStackWithMarginsAndSpacingAndAreNamedByPosition) {
    layout->TopMargin = 10;
    layout->Spacing = 5;
    layout->BottomMargin = 10;
    auto* a = Item({0, 1}, 100);
    auto* hidden = Item({0, 1}, 40);
    hidden->gameObject()->SetActive(false);
    auto* b = Item({0, 1}, 100);
    layout->UpdateLayout();
    EXPECT_EQ(a->anchoredPosition(), glm::vec2(0, -10));
    // 10 for the top margin, 100 for the first child and 5 of spacing put this one at -115. The
    // hidden child adds neither height nor spacing.
    EXPECT_EQ(b->anchoredPosition(), glm::vec2(0, -115));
    // 10 + 100 + 5 + 100 + 10 = 225; the width is left alone.
    EXPECT_EQ(layout->gameObject()->transform()->RefAs<engine::RectTransform>()->sizeDelta(), glm::vec2(300, 225));
    // Hidden children still use up a number, so the name follows the child index and not the
    // visible place.
    EXPECT_EQ(hidden->gameObject()->name(), "1");
    EXPECT_EQ(b->gameObject()->name(), "2");
    EXPECT_EQ(layout->_reqUpdateCount, 0);
}

// Aligned by pivot: left at the left margin, right at the right margin,
// anything else centred (on the middle of the width, not its right edge).
TEST_F(UIVLayoutTest, ChildrenAlignByTheirPivotAndScaleCounts) {
    layout->LeftMargin = 4;
    layout->RightMargin = 6;
    auto* left = Item({0, 0.5f}, 20);
    auto* right = Item({1, 0.5f}, 20, 2);
    auto* mid = Item({0.3f, 0.5f}, 20);
    layout->UpdateLayout();
    EXPECT_EQ(left->anchoredPosition(), glm::vec2(4, 0));
    EXPECT_EQ(left->anchorMin(), glm::vec2(0, 1));
    // The first child is 20 tall, so this one starts at -20. Its scale of 2 makes it 40 tall,
    // which puts the next at -60.
    EXPECT_EQ(right->anchoredPosition(), glm::vec2(-6, -20));
    EXPECT_EQ(right->pivot(), glm::vec2(1, 1));
    EXPECT_EQ(mid->anchoredPosition(), glm::vec2(0, -60));
    // A pivot x of 0.3 is neither edge, so it becomes 0.5, and y becomes 1 so that positions
    // measure from the top.
    EXPECT_EQ(mid->pivot(), glm::vec2(0.5f, 1));
    auto corners = mid->GetWorldCorners();
    auto box = list->transform()->RefAs<engine::RectTransform>()->GetWorldCorners();
    EXPECT_NEAR((corners[0].x + corners[2].x) / 2, (box[0].x + box[2].x) / 2, 1e-3);
}

TEST_F(UIVLayoutTest, PendingRequestsLayOutEveryFrameAndItemsAreDestroyedByName) {
    auto* a = Item({0, 1}, 30);
    layout->SetIsUpdateLayout(true);
    layout->SetIsUpdateLayout(true);
    // Two requests less one release leave one pending, enough to lay out every frame.
    layout->SetIsUpdateLayout(false);
    Step(0.02);
    EXPECT_EQ(a->anchoredPosition(), glm::vec2(0, 0));
    auto* b = Item({0, 1}, 30);
    Step(0.02);
    EXPECT_EQ(b->anchoredPosition(), glm::vec2(0, -30));
    layout->SetIsUpdateLayout(false);
    // The count is already 0 here and must not go below it, or a later request would be swallowed.
    layout->SetIsUpdateLayout(false);
    EXPECT_EQ(layout->_reqUpdateCount, 0);
    auto* c = Item({0, 1}, 30);
    Step(0.02);
    EXPECT_EQ(c->anchoredPosition(), glm::vec2(7, 7));  // no request: not laid out
    // Held as a Ref because the object may be gone after the step; the check accepts either gone
    // or pending.
    engine::Ref<engine::GameObject> first = a->gameObject()->ref();
    layout->DestoryItem(0);
    // No child is named 9, so nothing is removed and two of the three children remain.
    layout->DestoryItem(9);
    Step(0.02);
    EXPECT_TRUE(!first || first->IsDestroyPending());
    EXPECT_EQ(list->children().size(), 2u);
}

}  // namespace
