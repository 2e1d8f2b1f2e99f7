/*
 * Tests a progress bar that sizes a fill image inside its parent and can animate towards a value.
 * The progress runs from 0 to 1000, and the fill's margins are kept as shares of the bar's size,
 * taken from the fill as it was placed. With an animation time of 0 a value applies at once;
 * otherwise it moves a step per frame, with a glow image shown on the way and one completion event
 * at the end.
 */
#include "host/ui/ProgressBar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/UiFixture.h"

namespace {

struct ProgressBarTest : ::testing::Test, velto_test::UiFixture {
    engine::GameObject* canvas = MakeCanvas("Canvas");
    engine::GameObject* barGo = Box("Bar", canvas, {0, 0}, {200, 20});
    engine::Image* fill = nullptr;
    engine::Image* glow = nullptr;
    // Has to run before FillWidth, since it sets fill. The fill is placed before the bar receives
    // it, because the margins are measured from that placement.
    ProgressBar* MakeBar(float aniTime) {
        // The fill as authored: 10 in from the left, 4 shorter than the bar.
        fill = ImageBox("Fill", barGo, {0, 0}, {0, 0});
        Place(fill->gameObject(), {0, 0}, {1, 1}, {0, 0.5f}, {10, 0}, {-20, -4});
        glow = ImageBox("Glow", barGo, {0, 0}, {0, 0});
        auto* bar = barGo->AddComponent<ProgressBar>();
        bar->aniTime = aniTime;
        bar->PlaceFrontImage(fill);
        bar->SetAniFrontImage(glow);
        return bar;
    }
    float FillWidth() const { return fill->rectTransform()->rect().width; }
};

TEST_F(ProgressBarTest, WithoutAnimationTheValueShowsAtOnce) {
    ProgressBar* bar = MakeBar(0);
    // 10 of 200 is 0.05 across, and the height difference of -4 of 20 is -0.2.
    EXPECT_NEAR(bar->xPaddingPer, 0.05f, 1e-6f);
    EXPECT_NEAR(bar->yPaddingPer, -0.2f, 1e-6f);
    bar->SetValue(0.5f);
    EXPECT_EQ(bar->ProgressValue(), 500);
    EXPECT_FALSE(glow->gameObject()->activeSelf());
    Step(0.02);
    EXPECT_NEAR(FillWidth(), 90, 1e-3f);  // half of 200 - 2 x 10
    bar->SetValue(1.7f);
    EXPECT_EQ(bar->ProgressValue(), 1000);
    bar->SetProgressValue(-5);
    EXPECT_EQ(bar->ProgressValue(), 0);
    // NaN compares false with both limits, so an ordinary clamp can let it through. The bar has to
    // keep it out of its value.
    bar->SetValue(std::nanf(""));
    EXPECT_EQ(bar->Value(), 0.0f);
    EXPECT_EQ(bar->ProgressValue(), 0);
}

TEST_F(ProgressBarTest, AnAnimatedFillMovesTwentyAFrameAndCompletesOnce) {
    ProgressBar* bar = MakeBar(1);
    int completions = 0;
    bar->mComplete->AddListener([&] { ++completions; });
    bar->SetValue(1);
    EXPECT_EQ(bar->ProgressValue(), 0);
    for (int frame = 1; frame <= 50; ++frame) {
        Step(0.016);  // the step follows the physics step, not the frame time
        // 1000 over 50 frames is 20 a frame. Using the frame time of 0.016 s would give 16.
        ASSERT_EQ(bar->ProgressValue(), 20 * frame) << frame;
        EXPECT_EQ(glow->gameObject()->activeSelf(), frame < 50);
        EXPECT_EQ(completions, frame < 50 ? 0 : 1);
    }
    Step(0.016, 5);
    EXPECT_EQ(completions, 1);
}

TEST_F(ProgressBarTest, ABarWithoutASizeMeasuresItsPaddingsOnceItHasOne) {
    auto* rt = dynamic_cast<engine::RectTransform*>(barGo->transform());
    rt->SetSizeDelta({0, 0});
    ProgressBar* bar = MakeBar(0);
    EXPECT_FALSE(bar->paddingsMeasured());
    // With a width of 0 the share 10 / 0 is no usable number, so the value is kept and the sizing
    // waits until the bar has a size.
    bar->SetValue(0.5f);  // no NaN paddings, no sizing yet
    EXPECT_FALSE(std::isnan(bar->xPaddingPer));
    rt->SetSizeDelta({200, 20});
    Step(0.02);
    EXPECT_TRUE(bar->paddingsMeasured());
    EXPECT_NEAR(bar->xPaddingPer, 0.05f, 1e-6f);
    EXPECT_NEAR(FillWidth(), 90, 1e-3f);
}

}  // namespace
