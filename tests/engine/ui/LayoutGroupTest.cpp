/*
 * Checks where the layout groups put their children, by comparing each child's rectangle in its
 * parent's space with numbers worked out by hand. The row, column and grid tests build containers
 * outside any canvas, so they must call RebuildTree themselves before measuring. The last test
 * puts its list on a canvas and lets the engine's steps do the layout. Containers there and here
 * have y pointing up, so children stack towards smaller y.
 */
#include "engine/ui/LayoutGroup.h"

#include <gtest/gtest.h>

#include <vector>

#include "UiFixture.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/LayoutRebuilder.h"

using namespace engine;

namespace {

class LayoutGroupTest : public ::testing::Test, public velto_test::UiFixture {
protected:
    // Anchors and pivot are at the centre, so a 300 x 100 container spans x -150 to 150 and y -50
    // to 50 in the coordinates its children are measured in.
    GameObject* Container(glm::vec2 size) {
        auto* go = world.CreateObject("container");
        Place(go, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, size);
        return go;
    }
    RectTransform* Item(GameObject* parent, glm::vec2 size) {
        return Place(world.CreateObject("item", parent), {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, size);
    }
    // Compares the four edges instead of position and size, within a tolerance because the layout
    // works in floats.
    static void Expect(const RectTransform* rt, engine::Rect want, const std::string& what) {
        const engine::Rect got = velto_test::RectInParent(rt);
        EXPECT_NEAR(got.xMin(), want.xMin(), 1e-3f) << what;
        EXPECT_NEAR(got.yMin(), want.yMin(), 1e-3f) << what;
        EXPECT_NEAR(got.xMax(), want.xMax(), 1e-3f) << what;
        EXPECT_NEAR(got.yMax(), want.yMax(), 1e-3f) << what;
    }
};

struct RowCase {
    const char* name;
    TextAnchor align;
    bool controlWidth, expandWidth;
    std::vector<engine::Rect> want;  // x, y, w, h in the container
};

// A 300 x 100 row with padding 10 left/right, 5 top/bottom, spacing 5,
// children 50 x 20 and 60 x 30 (preferred widths 50 and 60).
TEST_F(LayoutGroupTest, HorizontalRowsOnATableOfSettings) {
    // Padding leaves x -140 to 140. Kept sizes start at -140, and the second child at -140 + 50 +
    // 5 = -85. Centred, the 115 wide pair starts at -57.5. Expanded, 280 - 5 - 110 leaves 165 to
    // share, 82.5 each, so the widths are 132.5 and 142.5. Aligned right, the second child starts
    // at 140 - 60 = 80.
    const RowCase cases[] = {
        {"upper left, sizes kept", TextAnchor::UpperLeft, false, false,
         {{-140, 25, 50, 20}, {-85, 15, 60, 30}}},
        {"middle centre, sizes kept", TextAnchor::MiddleCenter, false, false,
         {{-57.5f, -10, 50, 20}, {-2.5f, -15, 60, 30}}},
        {"widths controlled and expanded", TextAnchor::UpperLeft, true, true,
         {{-140, 25, 132.5f, 20}, {-2.5f, 15, 142.5f, 30}}},
        {"widths controlled, not expanded, right", TextAnchor::UpperRight, true, false,
         {{25, 25, 50, 20}, {80, 15, 60, 30}}},
    };
    for (const auto& c : cases) {
        auto* box = Container({300, 100});
        auto* group = box->AddComponent<HorizontalLayoutGroup>();
        group->padding = {10, 10, 5, 5};
        group->spacing = 5;
        group->childAlignment = c.align;
        group->childControlWidth = c.controlWidth;
        group->childForceExpandWidth = c.expandWidth;
        group->childControlHeight = false;
        group->childForceExpandHeight = false;
        auto* a = Item(box, {50, 20});
        auto* b = Item(box, {60, 30});
        for (auto [rt, w] : {std::pair{a, 50.0f}, std::pair{b, 60.0f}}) {
            auto* le = rt->gameObject()->AddComponent<LayoutElement>();
            // The preferred width equals the item's own width, so the group's total is the same
            // whether or not it controls widths.
            le->preferredWidthValue = w;
        }
        LayoutRebuilder::RebuildTree(dynamic_cast<RectTransform*>(box->transform()));
        Expect(a, c.want[0], std::string(c.name) + " first");
        Expect(b, c.want[1], std::string(c.name) + " second");
        // 10 + 50 + 5 + 60 + 10; alignment and expansion do not alter it.
        EXPECT_FLOAT_EQ(group->preferredWidth(), 135) << c.name;
        world.DestroyImmediate(box);
    }
}

TEST_F(LayoutGroupTest, VerticalColumnStretchesWidthAndStacksDown) {
    auto* box = Container({200, 300});
    auto* group = box->AddComponent<VerticalLayoutGroup>();
    group->spacing = 10;
    // Only the height settings are turned off. The width settings keep their defaults, which
    // stretch the 10 wide children to 200.
    group->childControlHeight = false;
    group->childForceExpandHeight = false;
    auto* a = Item(box, {10, 50});
    // This child and the ignored one sit between a and b on purpose: if either took room, b would
    // end up 50 lower, its 40 plus the spacing.
    auto* hidden = Item(box, {10, 40});
    hidden->gameObject()->SetActive(false);
    auto* ignored = Item(box, {10, 40});
    ignored->gameObject()->AddComponent<LayoutElement>()->ignoreLayout = true;
    auto* b = Item(box, {10, 70});
    LayoutRebuilder::RebuildTree(dynamic_cast<RectTransform*>(box->transform()));
    Expect(a, {-100, 100, 200, 50}, "first");
    // The first child ends at 100; less the spacing of 10 and the height of 70, this one's lower
    // edge is at 20.
    Expect(b, {-100, 20, 200, 70}, "second (inactive and ignoring children take no room)");
    Expect(ignored, {-5, -20, 10, 40}, "ignoring child left alone");
}

struct GridCase {
    const char* name;
    GridLayoutGroup::Constraint constraint;
    int count;
    TextAnchor align;
    GridLayoutGroup::Corner corner;
    std::vector<glm::vec2> topLeft;  // of children 0, 1, 2, 4
};

TEST_F(LayoutGroupTest, GridPlacesCellsByConstraintCornerAndAlignment) {
    // Cells step by 110 across and 60 down. Flexible fits two columns in 300, since three need
    // 320. Three fixed columns are kept all the same and, centred, start at -160, outside the
    // container. Two fixed rows for five children make three columns, so child 4 is second in the
    // lower row. From the lower right, child 0 takes the right column of the bottom row, at (-40,
    // 30).
    const GridCase cases[] = {
        {"flexible fits two columns", GridLayoutGroup::Constraint::Flexible, 0, TextAnchor::UpperLeft,
         GridLayoutGroup::Corner::UpperLeft, {{-150, 150}, {-40, 150}, {-150, 90}, {-150, 30}}},
        {"three fixed columns centred", GridLayoutGroup::Constraint::FixedColumnCount, 3, TextAnchor::MiddleCenter,
         GridLayoutGroup::Corner::UpperLeft, {{-160, 55}, {-50, 55}, {60, 55}, {-50, -5}}},
        {"two fixed rows", GridLayoutGroup::Constraint::FixedRowCount, 2, TextAnchor::UpperLeft,
         GridLayoutGroup::Corner::UpperLeft, {{-150, 150}, {-40, 150}, {70, 150}, {-40, 90}}},
        {"from the lower right", GridLayoutGroup::Constraint::Flexible, 0, TextAnchor::UpperLeft,
         GridLayoutGroup::Corner::LowerRight, {{-40, 30}, {-150, 30}, {-40, 90}, {-40, 150}}},
    };
    for (const auto& c : cases) {
        auto* box = Container({300, 300});
        auto* grid = box->AddComponent<GridLayoutGroup>();
        grid->cellSize = {100, 50};
        grid->spacing = {10, 10};
        grid->constraint = c.constraint;
        grid->constraintCount = c.count;
        grid->childAlignment = c.align;
        grid->startCorner = c.corner;
        std::vector<RectTransform*> items;
        // The 7 x 7 size differs from the cell size, so the size checks below prove that the grid
        // resizes its children.
        for (int i = 0; i < 5; ++i) items.push_back(Item(box, {7, 7}));
        LayoutRebuilder::RebuildTree(dynamic_cast<RectTransform*>(box->transform()));
        // Child 3 is not measured. topLeft is indexed by k and the items by probe[k], so the
        // fourth expected corner belongs to child 4.
        const int probe[] = {0, 1, 2, 4};
        for (int k = 0; k < 4; ++k) {
            const auto r = velto_test::RectInParent(items[static_cast<size_t>(probe[k])]);
            EXPECT_NEAR(r.xMin(), c.topLeft[static_cast<size_t>(k)].x, 1e-3f) << c.name << " child " << probe[k];
            EXPECT_NEAR(r.yMax(), c.topLeft[static_cast<size_t>(k)].y, 1e-3f) << c.name << " child " << probe[k];
            EXPECT_NEAR(r.width, 100, 1e-3f);
            EXPECT_NEAR(r.height, 50, 1e-3f);
        }
        world.DestroyImmediate(box);
    }
}

TEST_F(LayoutGroupTest, ContentSizeFitterTakesTheGroupsPreferredSize) {
    auto* canvas = MakeCanvas("canvas");
    auto* box = Child("list", canvas);
    // Anchored along the parent's top edge with the pivot on top, so the list grows downwards and
    // its children have negative y. The height of 10 is only a start value for the fitter to
    // replace.
    Place(box, {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 10});
    auto* group = box->AddComponent<VerticalLayoutGroup>();
    group->padding = {0, 0, 10, 10};
    group->spacing = 5;
    group->childControlHeight = false;
    group->childForceExpandHeight = false;
    box->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    auto* a = Item(box, {10, 100});
    auto* b = Item(box, {10, 100});
    Step(0.02);  // canvases lay out every frame
    auto* rt = dynamic_cast<RectTransform*>(box->transform());
    // 10 + 100 + 5 + 100 + 10.
    EXPECT_FLOAT_EQ(rt->rect().height, 225);
    EXPECT_NEAR(velto_test::RectInParent(a).yMax(), -10, 1e-3f);
    // The top padding of 10, the first child's 100 and the spacing of 5.
    EXPECT_NEAR(velto_test::RectInParent(b).yMax(), -115, 1e-3f);
    // A third child grows the list on the next frame.
    Item(box, {10, 100});
    Step(0.02);
    // One more child adds its 100 and a spacing of 5 to the 225.
    EXPECT_FLOAT_EQ(rt->rect().height, 330);
}

}  // namespace
