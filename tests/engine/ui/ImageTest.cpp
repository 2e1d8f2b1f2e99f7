/*
 * Checks the geometry that an Image builds for its fill, sliced and simple modes, and its hit test
 * by alpha. Mesh() asks the image for its vertices directly, so no frame has to run. Area() and
 * Covers() then judge the triangles by size and position, which leaves the image free to split its
 * shape as it likes; vertex counts are compared only where the number of quads matters.
 */
#include "engine/ui/Image.h"

#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.h"
#include "engine/ui/EventSystem.h"

using namespace engine;

namespace {

// Sums the triangle areas as half the absolute cross product, so winding does not matter.
// Overlapping triangles count twice, so an overlap shows up as too large an area. Writing the
// bound as t + 2 < size keeps an empty index list from wrapping below zero.
float Area(const VertexHelper& vh) {
    float a = 0;
    const auto& v = vh.vertices();
    const auto& ix = vh.indices();
    for (size_t t = 0; t + 2 < ix.size(); t += 3) {
        const glm::vec2 p0 = v[ix[t]].position, p1 = v[ix[t + 1]].position, p2 = v[ix[t + 2]].position;
        a += std::fabs((p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y)) / 2;
    }
    return a;
}

// A point is inside a triangle when it lies on the same side of all three edges. Both signs are
// accepted because either winding may occur, and zero counts as inside, so points on an edge are
// covered.
bool Covers(const VertexHelper& vh, glm::vec2 p) {
    const auto& v = vh.vertices();
    const auto& ix = vh.indices();
    for (size_t t = 0; t + 2 < ix.size(); t += 3) {
        const glm::vec2 a = v[ix[t]].position, b = v[ix[t + 1]].position, c = v[ix[t + 2]].position;
        auto side = [](glm::vec2 o, glm::vec2 d, glm::vec2 q) { return (d.x - o.x) * (q.y - o.y) - (d.y - o.y) * (q.x - o.x); };
        const float s1 = side(a, b, p), s2 = side(b, c, p), s3 = side(c, a, p);
        if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) return true;
    }
    return false;
}

class ImageTest : public ::testing::Test, public velto_test::UiFixture {
protected:
    Image* image = ImageBox("image", MakeCanvas("canvas"), {0, 0}, {100, 100});
    ImageTest() { image->SetSprite(Sprite::FromTexture(Texture::Create(10, 10, Color::White()))); }
    VertexHelper Mesh() {
        VertexHelper vh;
        image->OnPopulateMesh(vh);
        return vh;
    }
};

struct FillCase {
    Image::FillMethod method;
    // A plain int because the origin constants differ by method: Left and Right for Horizontal,
    // Bottom360 and the like for Radial360.
    int origin;
    bool clockwise;
    float amount;
    glm::vec2 filled, empty;  // points in the 100 x 100 rect centred on 0
};

TEST_F(ImageTest, FilledImagesCoverTheirShareFromTheirOrigin) {
    using M = Image::FillMethod;
    // The probe points straddle the fill's edge. Horizontal from the left at 0.3 fills x -50 to
    // -20, so -45 is in and -15 is out. Radial360 from the bottom, clockwise at 0.25, fills the
    // lower left quarter, and counterclockwise the lower right.
    const FillCase cases[] = {
        {M::Horizontal, Image::Left, true, 0.3f, {-45, 0}, {-15, 0}},
        {M::Horizontal, Image::Right, true, 0.3f, {45, 0}, {15, 0}},
        {M::Vertical, Image::Bottom, true, 0.5f, {0, -10}, {0, 10}},
        {M::Vertical, Image::Top, true, 0.25f, {0, 40}, {0, 20}},
        {M::Radial360, Image::Bottom360, true, 0.25f, {-30, -30}, {30, -30}},
        {M::Radial360, Image::Bottom360, false, 0.25f, {30, -30}, {-30, -30}},
        {M::Radial360, Image::Top360, true, 0.5f, {30, 0}, {-30, 0}},
        {M::Radial360, Image::Left360, true, 0.75f, {0, 30}, {-30, -20}},
        {M::Radial180, Image::Bottom180, true, 0.5f, {-30, 0}, {30, 0}},
        {M::Radial180, Image::Left180, true, 0.5f, {30, 30}, {30, -30}},
        {M::Radial90, Image::BottomLeft, true, 0.5f, {-10, 30}, {30, -10}},
        {M::Radial90, Image::TopRight, false, 0.5f, {-30, 10}, {10, -30}},
    };
    image->type = Image::Type::Filled;
    for (const auto& c : cases) {
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->fillClockwise = c.clockwise;
        image->SetFillAmount(c.amount);
        const auto vh = Mesh();
        const std::string what = "method " + std::to_string(static_cast<int>(c.method)) + " origin " +
                                 std::to_string(c.origin) + (c.clockwise ? " cw" : " ccw");
        // The radial amounts are quarters and halves, where a sweep by angle cuts the square into
        // equal shares, so one formula serves all the methods.
        EXPECT_NEAR(Area(vh), 10000 * c.amount, 1.0f) << what;
        EXPECT_TRUE(Covers(vh, c.filled)) << what;
        EXPECT_FALSE(Covers(vh, c.empty)) << what;
    }
    // The method is still Radial90 from the last case, so the two extremes are checked on a radial
    // fill.
    image->SetFillAmount(0);
    EXPECT_EQ(Mesh().currentVertCount(), 0);
    image->SetFillAmount(1);
    EXPECT_NEAR(Area(Mesh()), 10000, 0.5f);
}

TEST_F(ImageTest, SlicedKeepsBordersAndShrinksThemWhenTooBig) {
    auto tex = Texture::Create(30, 30, Color::White());
    image->SetSprite(Sprite::FromTexture(tex, {10, 10, 10, 10}));
    image->type = Image::Type::Sliced;
    auto vh = Mesh();
    EXPECT_EQ(vh.currentVertCount(), 9 * 4);
    // Finds the first column of vertices right of the left edge at -50. The border is 10 wide, so
    // that column is at -40.
    float minInnerX = 1e9f;
    for (auto& v : vh.vertices())
        if (v.position.x > -50) minInnerX = std::min(minInnerX, v.position.x);
    EXPECT_NEAR(minInnerX, -40, 1e-3f) << "a 10-pixel border at 100 pixels per unit";
    image->fillCenter = false;
    EXPECT_EQ(Mesh().currentVertCount(), 8 * 4);
    // A 10 x 10 rectangle cannot hold two 10-unit borders: they shrink to 5.
    dynamic_cast<RectTransform*>(image->transform())->SetSizeDelta({10, 10});
    image->fillCenter = true;
    vh = Mesh();
    // Four corners of 5 x 5 fill the whole 10 x 10 rectangle.
    EXPECT_NEAR(Area(vh), 100, 1e-3f);
    EXPECT_EQ(vh.currentVertCount(), 4 * 4) << "the empty middle row and column are skipped";
}

TEST_F(ImageTest, SimplePreservesAspectAndNativeSize) {
    image->SetSprite(Sprite::FromTexture(Texture::Create(40, 20, Color::White())));
    image->preserveAspect = true;
    auto vh = Mesh();
    // The 40 x 20 sprite is twice as wide as high, so in the 100 x 100 rectangle it is drawn as
    // 100 x 50.
    EXPECT_NEAR(Area(vh), 100 * 50, 1e-3f);
    EXPECT_FLOAT_EQ(image->preferredWidth(), 40);
    image->SetNativeSize();
    EXPECT_EQ(dynamic_cast<RectTransform*>(image->transform())->sizeDelta(), glm::vec2(40, 20));
}

TEST_F(ImageTest, AlphaHitTestSkipsTransparentPixels) {
    auto tex = Texture::Create(2, 1, Color::White());
    tex->SetPixel(1, 0, Color::Clear());  // right half transparent
    image->SetSprite(Sprite::FromTexture(tex));
    image->alphaHitTestMinimumThreshold = 0.5f;
    auto source = std::make_shared<ManualPointerSource>();
    auto* es = Events(source);
    std::vector<RaycastResult> hits;
    // The two pixels stretch over x 350 to 450. 380 falls on the opaque left one and 420 on the
    // clear right one, whose alpha is below the 0.5 threshold.
    es->RaycastAll({380, 300}, hits);
    EXPECT_EQ(hits.size(), 1u);
    hits.clear();
    es->RaycastAll({420, 300}, hits);
    EXPECT_TRUE(hits.empty());
}

}  // namespace
