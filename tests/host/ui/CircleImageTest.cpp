#include "host/ui/CircleImage.h"

#include <gtest/gtest.h>

#include "engine/ui/UiFixture.h"

namespace {

struct CircleImageTest : ::testing::Test, velto_test::UiFixture {
    engine::GameObject* canvas = MakeCanvas("Canvas");
    CircleImage* MakeCircle(glm::vec2 size) {
        auto* go = Box("Circle", canvas, {0, 0}, size);
        return go->AddComponent<CircleImage>();
    }
    static int Triangles(const engine::Graphic& g) {
        int n = 0;
        for (auto& m : g.lastMesh()) n += static_cast<int>(m.indices.size()) / 3;
        return n;
    }
    static int Vertices(const engine::Graphic& g) {
        int n = 0;
        for (auto& m : g.lastMesh()) n += static_cast<int>(m.vertices.size());
        return n;
    }
};

TEST_F(CircleImageTest, VertexAndTriangleCounts) {
    struct Case { bool fill; float percent; int segments; int vertices; int triangles; };
    const Case cases[] = {
        {true, 1.0f, 20, 21, 20},    // a whole disc closes its fan
        {false, 0.5f, 20, 20, 18},   // half a ring: no closing triangles
        {false, 1.0f, 20, 40, 40},   // a whole ring closes
        {true, 0.5f, 20, 11, 9},
        {false, 1.0f, 1, 6, 6},      // fewer than 3 segments count as 3
        {false, 0.05f, 20, 0, 0},    // k = 1: nothing to join or close, so nothing drawn
    };
    CircleImage* c = MakeCircle({40, 40});
    for (const auto& k : cases) {
        c->fill = k.fill;
        c->fillPercent = k.percent;
        c->segements = k.segments;
        c->SetVerticesDirty();
        Step(0.02);  // the canvas update rebuilds it, with no frame drawn
        EXPECT_EQ(Vertices(*c), k.vertices) << k.fill << " " << k.percent << " " << k.segments;
        EXPECT_EQ(Triangles(*c), k.triangles) << k.fill << " " << k.percent << " " << k.segments;
    }
}

TEST_F(CircleImageTest, RingRadiiThicknessClampAndHitBand) {
    CircleImage* c = MakeCircle({40, 40});
    c->fill = false;
    c->SetOverrideSprite(engine::Sprite::FromTexture(engine::Texture::Create(8, 8, engine::Color::White())));
    Step(0.02);
    ASSERT_FALSE(c->outterVertices.empty());
    EXPECT_NEAR(c->outterVertices[0].x, 20, 1e-4f);
    EXPECT_NEAR(c->innerVertices[0].x, 15, 1e-4f);
    // The screen centre is the ring's hole; 17 units right is in its band.
    EXPECT_FALSE(c->IsRaycastLocationValid({400, 300}, nullptr));
    EXPECT_TRUE(c->IsRaycastLocationValid({417, 300}, nullptr));
    EXPECT_FALSE(c->IsRaycastLocationValid({425, 300}, nullptr));
    c->thickness = 30;
    Step(0.02);
    EXPECT_EQ(c->thickness, 20);
    // A disc hits inside its edge; without a sprite every point hits.
    c->fill = true;
    c->SetVerticesDirty();
    Step(0.02);
    EXPECT_TRUE(c->IsRaycastLocationValid({400, 300}, nullptr));
    c->SetOverrideSprite(nullptr);
    EXPECT_TRUE(c->IsRaycastLocationValid({430, 300}, nullptr));
}

TEST_F(CircleImageTest, AZeroSizeRectangleGivesFiniteUVs) {
    CircleImage* c = MakeCircle({0, 0});
    c->SetOverrideSprite(engine::Sprite::FromTexture(engine::Texture::Create(8, 8)));
    Step(0.02);
    for (auto& m : c->lastMesh())
        for (auto& v : m.vertices) EXPECT_TRUE(std::isfinite(v.uv.x) && std::isfinite(v.uv.y));
}

}  // namespace
