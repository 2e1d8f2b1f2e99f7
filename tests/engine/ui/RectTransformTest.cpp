/*
 * Tests rectangle placement against hand-computed coordinates. The first five tests build a 400 x
 * 300 parent with edges at x -200..200 and y -150..150, place children through the fixture's
 * Place, and compare corners, offsets or anchored positions with the expected numbers. The last
 * three work on a canvas: two convert points between screen and rectangle, without and with a
 * camera, and one scales the canvas for a wide screen. They call UpdateCanvas after setting the
 * canvas up and before reading results.
 */
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransformUtility.h"

using namespace engine;

namespace {

// `size` is a size delta, added to the span between the anchors: it equals the final size where
// the anchors coincide and is negative for a margin. `pos` is the pivot's offset from the anchor
// reference point.
struct PlacementCase {
    const char* name;
    glm::vec2 anchorMin, anchorMax, pivot, pos, size;
    glm::vec2 worldMin, worldMax;
};

class RectTransformTest : public ::testing::Test, public velto_test::UiFixture {
protected:
    // A 400 x 300 parent centred on the world origin.
    RectTransform* Parent() {
        auto* p = world.CreateObject("parent");
        return Place(p, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 300});
    }
};

void ExpectNear(glm::vec2 a, glm::vec2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

// The "middle half" row shows the whole rule. Anchors at .25 and .75 of 400 lie at x -100 and 100,
// a span of 200, and size 10 makes the width 210. With pivot x 0 the reference is the left anchor,
// so pos 5 gives edges at -95 and 115.
TEST_F(RectTransformTest, AnchorsPivotsAndSizesPlaceTheRectangle) {
    const PlacementCase cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {-50, -25}, {50, 25}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {-190, -130}, {-90, -80}},
        {"stretched with margin", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20}, {-190, -140}, {190, 140}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}, {140, 90}, {190, 140}},
        {"top bar", {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 40}, {-200, 110}, {200, 150}},
        {"middle half, left pivot", {.25f, .5f}, {.75f, .5f}, {0, .5f}, {5, 0}, {10, 30}, {-95, -15}, {115, 15}},
        {"moved pivot", {.5f, .5f}, {.5f, .5f}, {1, 0}, {0, 0}, {100, 50}, {-100, 0}, {0, 50}},
    };
    auto* parent = Parent();
    for (const auto& c : cases) {
        auto* go = world.CreateObject(c.name, parent->gameObject());
        auto* rt = Place(go, c.anchorMin, c.anchorMax, c.pivot, c.pos, c.size);
        auto corners = rt->GetWorldCorners();
        // Corner 0 is the bottom-left and corner 2 the top-right, enough to fix an unrotated
        // rectangle.
        ExpectNear(glm::vec2(corners[0]), c.worldMin, c.name);
        ExpectNear(glm::vec2(corners[2]), c.worldMax, c.name);
        ExpectNear(rt->rect().size(), c.worldMax - c.worldMin, c.name);
        ExpectNear(rt->anchoredPosition(), c.pos, c.name);
    }
}

TEST_F(RectTransformTest, OffsetsAreTheCornersRelativeToTheAnchors) {
    auto* parent = Parent();
    auto* rt = Place(world.CreateObject("c", parent->gameObject()), {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});
    // The second setter must leave the first one's corner alone. The size delta then follows as
    // offsetMax - offsetMin = (-30 - 10, -40 - 20), and the left edge as -200 + 10 = -190.
    rt->SetOffsetMin({10, 20});
    rt->SetOffsetMax({-30, -40});
    ExpectNear(rt->offsetMin(), {10, 20}, "offsetMin");
    ExpectNear(rt->offsetMax(), {-30, -40}, "offsetMax");
    ExpectNear(rt->sizeDelta(), {-40, -60}, "sizeDelta");
    ExpectNear(velto_test::RectInParent(rt).min(), {-190, -130}, "min");
    ExpectNear(velto_test::RectInParent(rt).max(), {170, 110}, "max");
}

TEST_F(RectTransformTest, AnchoredChildrenFollowTheirParentsSize) {
    auto* parent = Parent();
    auto* corner = Place(world.CreateObject("corner", parent->gameObject()), {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {20, 20});
    // The parent grows about its centred pivot, so its right edge moves from 200 to 300 while its
    // top stays at 150. The child's corner keeps its distance of 10 from both.
    parent->SetSizeDelta({600, 300});
    ExpectNear(glm::vec2(corner->GetWorldCorners()[2]), {290, 140}, "after the parent grew");
    ExpectNear(corner->anchoredPosition(), {-10, -10}, "anchored position kept");
}

TEST_F(RectTransformTest, OutsideMovesOfTheTransformBecomeTheAnchoredPosition) {
    auto* parent = Parent();
    auto* other = Place(world.CreateObject("other"), {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {1000, 0}, {50, 50});
    auto* rt = Place(world.CreateObject("c", parent->gameObject()), {0, 0}, {0, 0}, {0, 0}, {10, 10}, {20, 20});
    // The child's anchor is the parent's bottom-left corner at (-200, -150), so world (5, 6) reads
    // back as (5 + 200, 6 + 150).
    rt->SetPosition({5, 6, 0});  // a world move
    ExpectNear(rt->anchoredPosition(), {205, 156}, "after a world move");

    // Re-parenting that keeps the world position keeps the corners in place.
    const auto before = rt->GetWorldCorners();
    // The new parent is 50 x 50 around (1000, 0), which puts the anchor at (975, -25). Staying at
    // world (5, 6) needs an anchored position of (-970, 31).
    rt->SetParent(other, true);
    const auto after = rt->GetWorldCorners();
    ExpectNear(glm::vec2(after[0]), glm::vec2(before[0]), "world corner kept");
    ExpectNear(rt->anchoredPosition(), {5 - 1000 + 25, 6 + 25}, "relative to the new parent's anchor");
    // Without keeping it, the anchored values stay and the rect moves.
    rt->SetParent(parent, false);
    ExpectNear(rt->anchoredPosition(), {5 - 1000 + 25, 6 + 25}, "kept when not keeping the world place");
}

TEST_F(RectTransformTest, InsetFromParentEdgesAndSizeWithAnchors) {
    auto* parent = Parent();
    auto* rt = Place(world.CreateObject("c", parent->gameObject()), {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {10, 10});
    // Each call fixes one axis and must leave the other alone. Top gives y edges 150 - 20 = 130
    // and 130 - 50 = 80; Right gives x edges 200 - 10 = 190 and 190 - 30 = 160.
    rt->SetInsetAndSizeFromParentEdge(RectEdge::Top, 20, 50);
    rt->SetInsetAndSizeFromParentEdge(RectEdge::Right, 10, 30);
    ExpectNear(velto_test::RectInParent(rt).min(), {160, 80}, "inset min");
    ExpectNear(velto_test::RectInParent(rt).max(), {190, 130}, "inset max");
    auto* stretch = Place(world.CreateObject("s", parent->gameObject()), {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});
    // The anchors stay stretched over the parent's 400 units, so a width of 100 is stored as 100 -
    // 400 = -300.
    stretch->SetSizeWithCurrentAnchors(RectAxis::Horizontal, 100);
    EXPECT_FLOAT_EQ(stretch->rect().width, 100);
    EXPECT_FLOAT_EQ(stretch->sizeDelta().x, -300);
}

TEST_F(RectTransformTest, ScreenPointsConvertIntoRectanglesAndBack) {
    auto* canvas = MakeCanvas("canvas");
    auto* box = Box("box", canvas, {100, 50}, {200, 100});
    canvas->GetComponent<engine::Canvas>()->UpdateCanvas();
    auto* rt = dynamic_cast<RectTransform*>(box->transform());
    // Screen 800 x 600: the box's centre is at (500, 350).
    glm::vec2 local;
    // With a null camera, screen pixels and world units coincide. The result is measured from the
    // box's centre: (510 - 500, 340 - 350).
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {510, 340}, nullptr, local));
    ExpectNear(local, {10, -10}, "local point");
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {400, 300}, nullptr));  // its corner
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {399, 300}, nullptr));
    ExpectNear(RectTransformUtility::WorldToScreenPoint(nullptr, rt->position()), {500, 350}, "world to screen");
}

TEST_F(RectTransformTest, CameraCanvasesConvertThroughTheirCamera) {
    auto* camGo = world.CreateObject("camera");
    auto* cam = camGo->AddComponent<Camera>();
    camGo->transform()->localPosition = {0, 0, -10};
    for (bool ortho : {true, false}) {
        cam->orthographic = ortho;
        auto* canvasGo = MakeCanvas(ortho ? "ortho" : "perspective");
        auto* canvas = canvasGo->GetComponent<engine::Canvas>();
        canvas->renderMode = RenderMode::ScreenSpaceCamera;
        canvas->worldCamera = cam->RefAs<Camera>();
        canvas->planeDistance = 50;
        auto* box = Box("box", canvasGo, {100, 50}, {200, 100});
        canvas->UpdateCanvas();
        auto* rt = dynamic_cast<RectTransform*>(box->transform());
        // The canvas fills the view, so canvas units are screen pixels.
        const glm::vec2 centre = RectTransformUtility::WorldToScreenPoint(cam, rt->position());
        ExpectNear(centre, {500, 350}, ortho ? "ortho centre" : "perspective centre");
        glm::vec2 local;
        ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {510, 340}, cam, local));
        EXPECT_NEAR(local.x, 10, 1e-2f);
        EXPECT_NEAR(local.y, -10, 1e-2f);
        // Both passes use the same camera, so the first canvas is switched off before the second
        // is made.
        canvasGo->SetActive(false);
    }
}

// The 1600 x 600 screen is twice the reference width and exactly its height, so the candidate
// scales are 2 and 1. Match 0 takes the width's, match 1 the height's, and 0.5 their geometric
// mean, 2^0.5 * 1^0.5 = 1.414. Expand takes the smaller, Shrink the larger.
TEST_F(RectTransformTest, ScalerMatchesWidthHeightOrBoth) {
    struct Case { CanvasScaler::ScreenMatchMode mode; float match; float expected; };
    const Case cases[] = {
        {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.0f, 2.0f},
        {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 1.0f, 1.0f},
        {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.5f, std::sqrt(2.0f)},
        {CanvasScaler::ScreenMatchMode::Expand, 0.0f, 1.0f},
        {CanvasScaler::ScreenMatchMode::Shrink, 0.0f, 2.0f},
    };
    Input::SetScreenSize(1600, 600);
    auto* go = MakeCanvas("canvas");
    auto* scaler = go->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {800, 600};
    auto* canvas = go->GetComponent<engine::Canvas>();
    for (const auto& c : cases) {
        scaler->screenMatchMode = c.mode;
        scaler->matchWidthOrHeight = c.match;
        canvas->UpdateCanvas();
        EXPECT_NEAR(canvas->scaleFactor, c.expected, 1e-4f);
        const engine::Rect r = canvas->rectTransform()->rect();
        EXPECT_NEAR(r.width, 1600 / c.expected, 1e-2f);
        EXPECT_NEAR(r.height, 600 / c.expected, 1e-2f);
        // The canvas covers the screen whatever its scale.
        auto corners = canvas->rectTransform()->GetWorldCorners();
        ExpectNear(glm::vec2(corners[0]), {0, 0}, "bottom-left");
        ExpectNear(glm::vec2(corners[2]), {1600, 600}, "top-right");
    }
}

}  // namespace
