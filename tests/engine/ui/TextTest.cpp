/*
 * Checks text layout through line counts, glyph counts and measured sizes. The tests with a fitter
 * or scaler call Step before reading the result; the others read the layout straight after a
 * change. The expected numbers rest on each full-width character being about as wide as the font
 * size.
 */
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/CanvasScaler.h"

using namespace engine;

namespace {

class TextTest : public ::testing::Test, public velto_test::UiFixture {
protected:
    GameObject* canvas = MakeCanvas("canvas");
    Text* text = Box("text", canvas, {0, 0}, {100, 30})->AddComponent<Text>();
    RectTransform* rect() { return dynamic_cast<RectTransform*>(text->transform()); }
};

TEST_F(TextTest, FitterSizesTheRectToTheText) {
    text->fontSize = 20;
    text->SetText("提示：小游戏可以赚金币");
    auto* fit = text->gameObject()->AddComponent<ContentSizeFitter>();
    fit->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    Step(0.02);
    EXPECT_NEAR(rect()->rect().width, 11 * 20, 3.0f);
    const float oneLine = rect()->rect().height;
    EXPECT_GT(oneLine, 20);
    EXPECT_EQ(text->layout().lines.size(), 1u);
    // Fixed width, wrapped: the height grows to two lines.
    fit->horizontalFit = ContentSizeFitter::FitMode::Unconstrained;
    // At 120 units, six characters of 20 fit on a line, so eleven need two. The height of 10 is
    // replaced by the vertical fit.
    rect()->SetSizeDelta({120, 10});
    Step(0.02);
    EXPECT_NEAR(rect()->rect().height, oneLine * 2, 0.01f);
    EXPECT_EQ(text->layout().lines.size(), 2u);
}

TEST_F(TextTest, LayoutFollowsTextAndRectChanges) {
    text->fontSize = 20;
    text->SetText("一二");
    EXPECT_EQ(text->layout().glyphs.size(), 2u);
    text->SetText("一二三");
    EXPECT_EQ(text->layout().glyphs.size(), 3u);
    // With no Step here, layout() itself has to notice the new width, where one 20-unit character
    // fits per line.
    rect()->SetSizeDelta({30, 100});
    EXPECT_EQ(text->layout().lines.size(), 3u);
}

TEST_F(TextTest, BestFitPicksTheLargestSizeThatFits) {
    text->SetText("金币金币");  // four characters in a 100 x 30 box
    text->resizeTextForBestFit = true;
    text->resizeTextMinSize = 8;
    text->resizeTextMaxSize = 60;
    // Without wrapping, the four characters stay on one line, so the width sets the limit: 4 * 25
    // = 100.
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    const int size = text->fontSizeUsed();
    EXPECT_GE(size, 20);
    EXPECT_LE(size, 25);
    EXPECT_LE(text->layout().size.x, 100.01f);
}

TEST_F(TextTest, GlyphsRasteriseAtTheCanvasScale) {
    text->fontSize = 20;
    text->SetText("金");
    const float small = text->layout().glyphs[0].max.y - text->layout().glyphs[0].min.y;
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    scaler->scaleFactor = 3;
    Step(0.02);
    EXPECT_FLOAT_EQ(text->pixelsPerUnit(), 3);
    const auto& g = text->layout().glyphs[0];
    // Same size in canvas units, from a bitmap three times as large.
    EXPECT_NEAR(g.max.y - g.min.y, small, 1.5f);
    // The uv span is a fraction of the font page; times the page size it gives bitmap pixels,
    // three per canvas unit at this scale.
    EXPECT_NEAR((g.uv.w - g.uv.y) * Font::kPageSize, (g.max.y - g.min.y) * 3, 1.0f);
}

}  // namespace
