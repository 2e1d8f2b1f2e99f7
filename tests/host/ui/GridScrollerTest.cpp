#include "host/ui/GridScroller.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/ScreenSnapshot.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFixture.h"
#include "host/ui/UiControlTypes.h"

namespace {

using engine::RectTransform;

struct GridScrollerTest : ::testing::Test, velto_test::UiFixture {
    engine::GameObject* canvas = MakeCanvas("Canvas");
    engine::GameObject* view = nullptr;
    engine::ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    engine::GridLayoutGroup* grid = nullptr;
    engine::GameObject* prefab = nullptr;
    GridScroller* gs = nullptr;
    engine::ScopedLogCapture log;

    // The data the "script" shows, and what each cell was last filled with.
    std::vector<std::string> data;
    std::map<RectTransform*, int> shownIndex;
    std::map<RectTransform*, std::string> shownLabel;
    std::vector<int> filled;

    // A view of viewSize with cells of cell + spacing.
    void Make(GridScroller::Movement move, glm::vec2 viewSize, glm::vec2 cell, glm::vec2 spacing = {0, 0}) {
        view = Box("View", canvas, {0, 0}, viewSize);
        scroll = view->AddComponent<engine::ScrollRect>();
        scroll->movementType = engine::ScrollRect::MovementType::Clamped;
        scroll->inertia = false;
        auto* c = Child("Content", view);
        content = Place(c, {0, 1}, {move == GridScroller::Movement::Vertical ? 1.0f : 0.0f, 1}, {0, 1}, {0, 0},
                        move == GridScroller::Movement::Vertical ? glm::vec2(0, 0) : glm::vec2(0, viewSize.y));
        if (move == GridScroller::Movement::Horizontal) content->SetAnchors({0, 0}, {0, 1});
        grid = c->AddComponent<engine::GridLayoutGroup>();
        grid->cellSize = cell;
        grid->spacing = spacing;
        scroll->content = content->RefAs<RectTransform>();
        prefab = Box("Cell", c, {0, 0}, cell);
        gs = view->AddComponent<GridScroller>();
        gs->_moveType = move;
        gs->_grid = grid->RefAs<engine::GridLayoutGroup>();
        gs->_itemPrefab = prefab->transform()->RefAs<RectTransform>();
    }
    GridScroller::OnChange Recorder() {
        return GridScroller::OnChange([this](RectTransform* cell, int index) {
            shownIndex[cell] = index;
            shownLabel[cell] = index < static_cast<int>(data.size()) ? data[index] : "?";
            filled.push_back(index);
        });
    }
    void Init(int count) {
        data.clear();
        for (int i = 0; i < count; ++i) data.push_back("item" + std::to_string(i));
        gs->Init(Recorder(), count);
        Step(0.02);
    }
    // Scrolls the content to a position (as a drag would) and lets the
    // view raise its event.
    void ScrollTo(float along) {
        glm::vec2 p = content->anchoredPosition();
        if (gs->_moveType == GridScroller::Movement::Vertical) p.y = along;
        else p.x = -along;
        content->SetAnchoredPosition(p);
        Step(0.02);
    }
    std::string LastErrorText() const {
        auto lines = log.Lines();
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->level == engine::LogLevel::Error) return it->text;
        return {};
    }
    std::set<int> Held() const { return {gs->HeldIndices().begin(), gs->HeldIndices().end()}; }

    // Every held index has exactly one live cell, showing that item's
    // current data at that index's place; no cell serves two indices.
    void CheckInvariants(const std::string& where) {
        SCOPED_TRACE(where);
        std::set<RectTransform*> seen;
        ASSERT_EQ(Held().size(), gs->HeldIndices().size()) << "an index held twice";
        for (int idx : gs->HeldIndices()) {
            RectTransform* cell = gs->GetItemRectTransform(idx);
            ASSERT_NE(cell, nullptr) << "held index " << idx << " has no cell";
            EXPECT_TRUE(seen.insert(cell).second) << "cell shared by index " << idx;
            EXPECT_EQ(shownIndex[cell], idx);
            EXPECT_EQ(shownLabel[cell], data[idx]) << "index " << idx;
        }
        int live = 0;
        for (auto* ch : content->gameObject()->children())
            if (ch != prefab && !ch->IsDestroyPending() && !ch->IsDestroyed()) ++live;
        EXPECT_LE(live, gs->PoolSize());
        EXPECT_EQ(gs->CellCount(), live);
    }
};

TEST_F(GridScrollerTest, AShortListGetsOneCellPerItemAndNeverSwaps) {
    Make(GridScroller::Movement::Vertical, {100, 250}, {100, 50});
    Init(3);
    EXPECT_EQ(gs->Rows(), 7);
    EXPECT_EQ(gs->PoolSize(), 7);
    EXPECT_EQ(gs->CellCount(), 3);
    EXPECT_EQ(filled, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(prefab->activeSelf());  // the template is hidden, not destroyed
    EXPECT_FALSE(prefab->IsDestroyPending());
    ScrollTo(100);
    EXPECT_EQ(gs->CellsMoved(), 0);
    CheckInvariants("short list");
}

TEST_F(GridScrollerTest, CellsArePlacedByIndexAndTheContentSizedByLines) {
    Make(GridScroller::Movement::Vertical, {300, 200}, {90, 40}, {10, 10});
    Init(10);
    EXPECT_EQ(gs->Columns(), 3);
    EXPECT_NEAR(content->rect().height, 4 * 50, 1e-3);
    EXPECT_EQ(gs->GetItemRectTransform(4)->anchoredPosition(), glm::vec2(100, -50));
    EXPECT_EQ(gs->GetItemRectTransform(4)->sizeDelta(), glm::vec2(90, 40));
    EXPECT_EQ(gs->GetItemRectTransform(10), nullptr);
    EXPECT_NE(log.Lines().back().text.find("out of range"), std::string::npos);

    Make(GridScroller::Movement::Horizontal, {200, 100}, {50, 50});
    Init(7);
    EXPECT_EQ(gs->Rows(), 2);
    EXPECT_EQ(gs->Columns(), 6);
    EXPECT_EQ(gs->GetItemRectTransform(3)->anchoredPosition(), glm::vec2(50, -50));
    EXPECT_NEAR(content->rect().width, 4 * 50, 1e-3);
}

TEST_F(GridScrollerTest, ScrollingOneRowMovesOneCellAndCallsOnce) {
    Make(GridScroller::Movement::Vertical, {100, 250}, {100, 50});
    Init(100);
    filled.clear();
    ScrollTo(50);
    EXPECT_EQ(gs->CellsMoved(), 1);
    EXPECT_EQ(filled, (std::vector<int>{7}));
    EXPECT_EQ(Held(), (std::set<int>{1, 2, 3, 4, 5, 6, 7}));
    CheckInvariants("one row");
}

// Scripted scrolls, adds and deletes; after each step the invariants hold
// and the fill callback ran for exactly the indices whose cell changed.
TEST_F(GridScrollerTest, InvariantsHoldThroughScrollAddAndDeleteSequences) {
    struct Case {
        GridScroller::Movement move;
        glm::vec2 view, cell;
        int count;
    };
    const Case cases[] = {
        {GridScroller::Movement::Vertical, {100, 250}, {100, 50}, 40},
        {GridScroller::Movement::Vertical, {300, 200}, {100, 50}, 31},
        {GridScroller::Movement::Horizontal, {250, 100}, {50, 50}, 23},
    };
    for (const Case& c : cases) {
        Make(c.move, c.view, c.cell);
        Init(c.count);
        const float steps[] = {20, 50, 130, 400, 10000, 380, 0, 260, 1e5f, 75, 0};
        for (float s : steps) {
            const float end = std::max(0.0f, (c.move == GridScroller::Movement::Vertical ? content->rect().height
                                                                                         : content->rect().width) -
                                                     (c.move == GridScroller::Movement::Vertical ? c.view.y : c.view.x));
            const std::set<int> before = Held();
            const std::map<RectTransform*, int> shownBefore = shownIndex;
            filled.clear();
            ScrollTo(std::min(s, end));
            CheckInvariants("scroll to " + std::to_string(s));
            // Filled: exactly the entered indices whose cell showed another one.
            std::multiset<int> expected;
            for (int i : Held()) {
                auto it = shownBefore.find(gs->GetItemRectTransform(i));
                if (!before.count(i) && (it == shownBefore.end() || it->second != i)) expected.insert(i);
            }
            EXPECT_EQ(std::multiset<int>(filled.begin(), filled.end()), expected) << "scroll to " << s;
        }
        // Adds and deletes at the top, inside, at the end, while scrolled.
        const std::pair<bool, int> edits[] = {{true, 0}, {false, 3}, {true, 5}, {false, 0}, {true, -1}, {false, -1}};
        for (float at : {0.0f, 1e5f}) {
            for (auto [add, where] : edits) {
                const float end = std::max(0.0f, (c.move == GridScroller::Movement::Vertical ? content->rect().height
                                                                                             : content->rect().width) -
                                                         (c.move == GridScroller::Movement::Vertical ? c.view.y : c.view.x));
                ScrollTo(std::min(at, end));
                const int idx = where < 0 ? (add ? gs->ItemCount() : gs->ItemCount() - 1) : where;
                if (add) {
                    data.insert(data.begin() + idx, "new" + std::to_string(data.size()));
                    gs->AddItem(idx);
                } else {
                    data.erase(data.begin() + idx);
                    gs->DeleteItem(idx);
                }
                Step(0.02);
                EXPECT_EQ(gs->ItemCount(), static_cast<int>(data.size()));
                CheckInvariants(std::string(add ? "add " : "delete ") + std::to_string(idx) + " at " +
                                std::to_string(at));
            }
        }
    }
}

// Near the end the window shrinks: a cell whose index left without a
// partner keeps it, and is taken back unchanged when that index returns.
TEST_F(GridScrollerTest, AnIdleCellIsPickedUpUnchangedOnTheWayBack) {
    Make(GridScroller::Movement::Vertical, {100, 250}, {100, 50});
    Init(20);
    ScrollTo(650);
    ScrollTo(750);  // the last five rows in view: the window {15..19}
    EXPECT_EQ(Held(), (std::set<int>{15, 16, 17, 18, 19}));
    EXPECT_EQ(gs->CellCount(), 7);
    RectTransform* idle = nullptr;
    for (auto& [cell, idx] : shownIndex)
        if (idx == 13 && gs->GetItemRectTransform(13) == cell) idle = cell;
    ASSERT_NE(idle, nullptr);
    filled.clear();
    ScrollTo(650);  // window {13..19}
    EXPECT_EQ(gs->GetItemRectTransform(13), idle);
    EXPECT_TRUE(std::find(filled.begin(), filled.end(), 13) == filled.end());
    CheckInvariants("back");
}

// Drawn: a scripted scroll through 100 rows shows the right row at each
// place of the view. Each cell carries its row in a marker's red level
// and in its label, which is compared with the label drawn on its own.
TEST_F(GridScrollerTest, AScrollThroughAHundredRowsShowsTheRightRowsOnScreen) {
    RegisterUiControlTypes();  // the cells' images and labels are copied with them
    // The view: 200 x 100 at the screen's centre, pixels 300..500 x 250..350; rows 20 high.
    Make(GridScroller::Movement::Vertical, {200, 100}, {200, 20});
    view->AddComponent<engine::RectMask2D>();
    prefab->AddComponent<engine::Image>()->SetColor(engine::Color::FromBytes(30, 30, 30));
    Box("Marker", prefab, {-90, 0}, {10, 10})->AddComponent<engine::Image>();
    auto* labelBox = Box("Label", prefab, {20, 0}, {140, 20});
    auto* label = labelBox->AddComponent<engine::Text>();
    label->fontSize = 14;
    label->alignment = engine::TextAnchor::MiddleLeft;
    label->SetColor(engine::Color::White());
    auto markerOf = [](int row) { return engine::Color::FromBytes(static_cast<uint8_t>(40 + 2 * row), 200, 90); };
    data.clear();
    for (int i = 0; i < 100; ++i) data.push_back("row " + std::to_string(i));
    gs->Init(GridScroller::OnChange([&](RectTransform* cell, int index) {
                 engine::GameObject* marker = cell->gameObject()->Find("Marker");
                 engine::GameObject* text = cell->gameObject()->Find("Label");
                 ASSERT_TRUE(marker && text);
                 ASSERT_TRUE(marker->GetComponent<engine::Image>());
                 ASSERT_TRUE(text->GetComponent<engine::Text>());
                 marker->GetComponent<engine::Image>()->SetColor(markerOf(index));
                 text->GetComponent<engine::Text>()->SetText(data.at(static_cast<size_t>(index)));
             }),
             100);
    Step(0.02);
    velto_test::ScreenSnapshot screen(800, 600);
    // The row whose marker is at a place (view-local y down from the top), by its red level.
    auto rowAt = [&](int fromTop) {
        const velto_test::Pixel p = screen.At(310, 350 - fromTop);
        return p.g == 200 && p.b == 90 && p.r >= 40 && (p.r - 40) % 2 == 0 ? (p.r - 40) / 2 : -1;
    };
    std::map<int, int> labelSeenAt;  // row -> scroll position where its label was compared
    int checks = 0;
    for (float along = 0; along <= 1900; along += 7) {
        ScrollTo(along);
        if (static_cast<int>(along) % 70 != 0 && along < 1893) continue;
        screen.Render(world);
        const int first = static_cast<int>(along) / 20;
        for (int k = 0; k < 5; ++k) {
            // The marker's centre of the k-th whole row in view.
            const int row = first + k + 1;
            if (row > 99) break;
            const int y = static_cast<int>(static_cast<float>(row) * 20 - along) + 10;
            if (y > 95) break;
            ASSERT_EQ(rowAt(y), row) << "at scroll " << along << ", " << y << " px down";
            ++checks;
        }
    }
    EXPECT_GT(checks, 100);
    // The last rows at the end; the labels drawn as the labels of those rows.
    ScrollTo(1900);
    screen.Render(world, "grid-scroller-end.png");
    EXPECT_EQ(rowAt(10), 95);
    EXPECT_EQ(rowAt(90), 99);
    std::vector<std::vector<velto_test::Pixel>> shown;
    auto region = [&](int row) {
        const int top = 350 - (row - 95) * 20;
        std::vector<velto_test::Pixel> px;
        for (int y = top - 20; y < top; ++y)
            for (int x = 330; x < 470; ++x) px.push_back(screen.At(x, y));
        return px;
    };
    for (int row = 95; row < 100; ++row) shown.push_back(region(row));
    // The same labels drawn alone where the view shows them.
    view->SetActive(false);
    for (int row = 95; row < 100; ++row) {
        auto* bg = ImageBox("Ref", canvas, {0, 40.0f - static_cast<float>(row - 95) * 20}, {200, 20},
                            engine::Color::FromBytes(30, 30, 30));
        auto* t = Box("RefLabel", bg->gameObject(), {20, 0}, {140, 20})->AddComponent<engine::Text>();
        t->fontSize = 14;
        t->alignment = engine::TextAnchor::MiddleLeft;
        t->SetColor(engine::Color::White());
        t->SetText("row " + std::to_string(row));
    }
    screen.Render(world);
    for (int row = 95; row < 100; ++row) {
        const auto ref = region(row);
        int lit = 0, differ = 0;
        for (size_t i = 0; i < ref.size(); ++i) {
            if (ref[i].r > 128) ++lit;
            if (std::abs(ref[i].r - shown[row - 95][i].r) > 8) ++differ;
        }
        EXPECT_GT(lit, 20) << "row " << row << " has a label";
        EXPECT_EQ(differ, 0) << "row " << row << "'s label";
        if (row == 95) {
            int other = 0;  // and another row's label does not pass for it
            for (size_t i = 0; i < ref.size(); ++i) other += std::abs(ref[i].r - shown[1][i].r) > 8;
            EXPECT_GT(other, 5);
        }
    }
}

TEST_F(GridScrollerTest, ScrollToItemByIndex) {
    Make(GridScroller::Movement::Vertical, {100, 250}, {100, 50});
    Init(20);
    // In the last _transCount items: the cells first move to the last indices.
    gs->ScrollToItemByIndex(18);
    EXPECT_EQ(Held(), (std::set<int>{13, 14, 15, 16, 17, 18, 19}));
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4);
    Step(0.02);
    CheckInvariants("to 18");
    gs->ScrollToItemByIndex(5);
    Step(0.02);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f - 250.0f / 750.0f, 1e-4);
    EXPECT_TRUE(Held().count(5));
    CheckInvariants("to 5");
    const long long moved = gs->CellsMoved();
    gs->ScrollToItemByIndex(5);  // already there
    Step(0.02);
    EXPECT_EQ(gs->CellsMoved(), moved);
    gs->ScrollToItemByIndex(20);
    EXPECT_NE(LastErrorText().find("index: 20 _itemCount: 20"), std::string::npos);
}

// The mend: a 3-column grid of 10 items in a 2-row view does not fit (its
// four lines are more than the view's two), so it scrolls.
TEST_F(GridScrollerTest, AGridScrollsWhenItsLinesDoNotFit) {
    Make(GridScroller::Movement::Vertical, {300, 100}, {100, 50});
    Init(10);
    EXPECT_EQ(gs->PoolSize(), 12);
    gs->ScrollToItemByIndex(9);
    Step(0.02);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4);
    // A list whose lines fit does not move.
    Make(GridScroller::Movement::Vertical, {100, 250}, {100, 50});
    Init(5);
    const glm::vec2 before = content->anchoredPosition();
    gs->ScrollToItemByIndex(4);
    Step(0.02);
    EXPECT_EQ(content->anchoredPosition(), before);
    EXPECT_EQ(gs->CellsMoved(), 0);
}

TEST_F(GridScrollerTest, InitRefusesAZeroPitchOrAViewSmallerThanACell) {
    Make(GridScroller::Movement::Vertical, {100, 250}, {0, 0});
    Init(10);
    EXPECT_NE(LastErrorText().find("pitch"), std::string::npos);
    EXPECT_EQ(gs->CellCount(), 0);
    gs->ScrollToItemByIndex(3);
    gs->AddItem(0);
    Make(GridScroller::Movement::Vertical, {100, 40}, {100, 50});
    Init(10);
    EXPECT_NE(LastErrorText().find("smaller than one cell"), std::string::npos);
    EXPECT_EQ(gs->CellCount(), 0);
}

// Init again: old cells go at once, and one scroll handler stays.
TEST_F(GridScrollerTest, InitAgainRebuildsThePoolWithOneHandler) {
    Make(GridScroller::Movement::Vertical, {100, 250}, {100, 50});
    Init(50);
    Init(60);
    EXPECT_EQ(scroll->onValueChanged.listenerCount(), 1);
    EXPECT_EQ(content->gameObject()->children().size(), 8u);  // seven cells and the template
    filled.clear();
    ScrollTo(50);
    EXPECT_EQ(filled, (std::vector<int>{7}));
    CheckInvariants("again");
}

TEST_F(GridScrollerTest, CallsFromTheFillCallbackAreRefusedAndADestroyedScrollerStopsItsWalk) {
    Make(GridScroller::Movement::Vertical, {100, 250}, {100, 50});
    int calls = 0;
    gs->Init(GridScroller::OnChange([&](RectTransform*, int index) {
                 ++calls;
                 if (index == 1) gs->AddItem(0);
                 if (index == 2) world.Destroy(view);
             }),
             30);
    EXPECT_NE(LastErrorText().find("own fill callback"), std::string::npos);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(gs->ItemCount(), 30);
    Step(0.02);
}

// A move onto an index that already has a cell is refused: the cell there
// would be lost while still on screen.
TEST_F(GridScrollerTest, DeleteAtTheEndMovesTheLastCellAboveTheWindow) {
    Make(GridScroller::Movement::Vertical, {100, 250}, {100, 50});
    Init(20);
    ScrollTo(650);  // window {13..19}
    filled.clear();
    data.erase(data.begin() + 19);
    gs->DeleteItem(19);
    EXPECT_EQ(Held(), (std::set<int>{12, 13, 14, 15, 16, 17, 18}));
    EXPECT_NEAR(content->rect().height, 19 * 50, 1e-3);
    CheckInvariants("deleted the last");
}

}  // namespace
