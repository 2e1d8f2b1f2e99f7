// The typewriter reveal as drawn: the mask cuts its text by the reveal
// pass, so half-way through a line only its first part is on screen.
#include "host/ui/TextMask.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Shader.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScreenSnapshot.h"
#include "engine/ui/UiFixture.h"
#include "host/ui/SuperText.h"

namespace text_mask_test {

using velto_test::Pixel;

constexpr int kW = 400, kH = 300;

struct TextMaskTest : ::testing::Test, velto_test::UiFixture {
    TextMaskTest() : UiFixture(kW, kH) {}
    velto_test::ScreenSnapshot screen{kW, kH};
    engine::GameObject* canvas = MakeCanvas("Canvas");
    TextMask* mask = nullptr;
    BoundText* text = nullptr;

    // A 300 x 200 mask at the screen's centre (pixels 50..350 x 50..250)
    // over a white text of the same rectangle, on a dark panel.
    void Build() {
        ImageBox("Panel", canvas, {0, 0}, {kW, kH}, engine::Color::FromBytes(20, 20, 20));
        auto* go = Box("Mask", canvas, {0, 0}, {300, 200});
        mask = go->AddComponent<TextMask>();
        go->AddComponent<engine::Mask>()->showMaskGraphic = false;
        text = Box("Text", go, {0, 0}, {300, 200})->AddComponent<BoundText>();
        text->fontSize = 40;
        text->SetColor(engine::Color::White());
    }
    // Lit pixels of a line's box, left of or right of a screen x.
    int Lit(size_t line, int fromX, int toX) const {
        const auto& b = text->TextBounds().at(line);
        const glm::vec2 o(text->transform()->position());
        return screen.Count(fromX, static_cast<int>(o.y + b.yMin()), toX, static_cast<int>(o.y + b.yMax()),
                            [](Pixel p) { return p.r > 128; });
    }
    int Left() const { return static_cast<int>(text->transform()->position().x + text->TextBounds()[0].xMin()); }
};

TEST_F(TextMaskTest, HalfWayThroughTheFirstLineOnlyItsFirstHalfIsDrawn) {
    Build();
    Step(0.02);
    mask->speak("MMMMM\nMMMMM");
    Step(0.02);  // the line bounds are measured
    ASSERT_EQ(text->TextBounds().size(), 2u);
    const float w = text->TextBounds()[0].size.x;
    ASSERT_GT(w, 100);
    mask->speed = w;  // one line a second
    screen.Render(world);
    EXPECT_EQ(Lit(0, 0, kW) + Lit(1, 0, kW), 0) << "nothing is out before the reveal moves";

    Step(0.02, 25);  // half a second
    screen.Render(world, "text-mask-half.png");
    const int x = 50 + static_cast<int>(mask->xShowOffset());
    ASSERT_NEAR(mask->xShowOffset(), w / 2, w * 0.05f);
    EXPECT_GT(Lit(0, Left(), x - 2), 100) << "the first half of line 1";
    EXPECT_EQ(Lit(0, x + 2, kW), 0) << "the rest of line 1";
    EXPECT_EQ(Lit(1, 0, kW), 0) << "line 2";

    while (mask->speaking()) Step(0.02);
    screen.Render(world, "text-mask-done.png");
    EXPECT_GT(Lit(0, x + 2, kW), 100) << "all of line 1";
    EXPECT_GT(Lit(1, 0, kW), 200) << "all of line 2";
}

TEST_F(TextMaskTest, WithoutItsShaderAssetTheBuiltInRevealIsUsedAndLogged) {
    engine::ScopedLogCapture log;
    Build();
    Step(0.02);
    ASSERT_TRUE(mask->material);
    EXPECT_EQ(mask->material->shader, TextMask::kBuiltInShader);
    EXPECT_TRUE(log.Contains(TextMask::kShader));
    // Written text without a reveal stays hidden until it is spoken.
    mask->SetText("MMMMM");
    Step(0.02);
    screen.Render(world);
    EXPECT_EQ(Lit(0, 0, kW), 0);
    mask->SetSpeaking(true);
    mask->speed = 10000;
    Step(0.02, 2);
    screen.Render(world);
    EXPECT_GT(Lit(0, 0, kW), 200);
}

}  // namespace text_mask_test
