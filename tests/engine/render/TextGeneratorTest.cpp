/*
 * Lays out short strings and checks the resulting quads, glyphs and lines. A layout keeps two
 * parallel views: charQuads, isTag and byteOffsets have an entry per character, tags included,
 * while glyphs holds just what is drawn, so an index into one does not fit the other. With the
 * pivot used here x grows rightward from 0 and y falls from 0 to minus the box height. Widths
 * follow from the font size of 20, which a CJK character fills, and heights are compared with a
 * measured line.
 */
#include "engine/render/TextGenerator.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

// Settings not assigned here keep their defaults, and the tests lean on these: rich text is on,
// lines wrap at the width and lines below the box are cut.
TextSettings Box(float w, float h) {
    TextSettings s;
    s.fontSize = 20;
    s.extents = {w, h};
    s.pivot = {0, 1};  // local origin at the top-left corner
    return s;
}

int Glyphs(const TextLayout& l) { return static_cast<int>(l.glyphs.size()); }

TEST(TextGeneratorTest, OneQuadPerCharacterWithTagsFlat) {
    const std::string text = "a<b>中</b>c";
    auto l = GenerateText(text, Box(500, 100));
    ASSERT_EQ(l.charQuads.size(), 10u);  // a < b > 中 < / b > c
    EXPECT_EQ(Glyphs(l), 3);
    // These are the tag characters; 0, 4 and 9 are left out because they hold a, 中 and c.
    for (int i : {1, 2, 3, 5, 6, 7, 8}) {
        EXPECT_TRUE(l.isTag[static_cast<size_t>(i)]) << i;
        const auto& q = l.charQuads[static_cast<size_t>(i)];
        // Corner 0 is at the top and corner 3 at the bottom, so equal y values mean a quad of no
        // height.
        EXPECT_EQ(q[0].y, q[3].y) << "tag characters are flat";
    }
    EXPECT_EQ(l.byteOffsets[4], 4);  // the CJK character after "a<b>"
    // The CJK character takes three bytes in UTF-8, so the next one starts at 4 + 3 = 7.
    EXPECT_EQ(l.byteOffsets[5], 7);
    // Quads advance left to right.
    EXPECT_LT(l.charQuads[0][1].x, l.charQuads[4][1].x);
    EXPECT_LT(l.charQuads[4][1].x, l.charQuads[9][1].x);
}

TEST(TextGeneratorTest, ColourAndSizeTagsApplyToTheirSpan) {
    auto s = Box(500, 100);
    s.color = Color::White();
    auto l = GenerateText("x<color=#00FF0080>y<size=40>z</size></color>w", s);
    ASSERT_EQ(Glyphs(l), 4);
    EXPECT_EQ(l.glyphs[0].color, Color::White());
    EXPECT_EQ(l.glyphs[1].color, Color::FromBytes(0, 255, 0, 128));
    // The inner size tag changes the height alone; the colour opened around it still holds.
    EXPECT_EQ(l.glyphs[2].color, Color::FromBytes(0, 255, 0, 128));
    EXPECT_EQ(l.glyphs[3].color, Color::White());
    const float hy = l.glyphs[1].max.y - l.glyphs[1].min.y;
    const float hz = l.glyphs[2].max.y - l.glyphs[2].min.y;
    EXPECT_GT(hz, hy * 1.5f) << "size 40 is twice as tall";
}

TEST(TextGeneratorTest, UnknownOrUnmatchedTagsShowAsText) {
    auto s = Box(2000, 100);
    // The box is wide enough that no line wraps, so the glyph count equals the visible characters
    // shown. For the bad colour that is 12 for the tag plus 1 for x: a value that does not parse
    // turns the whole tag into text.
    EXPECT_EQ(Glyphs(GenerateText("</b>", s)), 4);
    EXPECT_EQ(Glyphs(GenerateText("<color=nope>x", s)), 13);
    EXPECT_EQ(Glyphs(GenerateText("<a href=x>y</a>", s)), 14);  // all but the space
    s.richText = false;
    EXPECT_EQ(Glyphs(GenerateText("<b>x</b>", s)), 8);
    EXPECT_EQ(StripRichText("<b>提示</b>：<color=red>x</color><quad size=3 />"), "提示：x");
}

TEST(TextGeneratorTest, QuadTagsLeaveAnEmptyBox) {
    auto l = GenerateText("a<quad name=coin size=30 width=2 />b", Box(500, 100));
    EXPECT_EQ(Glyphs(l), 2);
    const auto& q = l.charQuads[1];  // the tag's first character carries the box
    // The width attribute is a factor on the size: 30 * 2 = 60 wide, while the height is the size
    // itself, 30.
    EXPECT_NEAR(q[1].x - q[0].x, 60, 1e-3f);
    EXPECT_NEAR(q[0].y - q[3].y, 30, 1e-3f);
    // Glyph 1 is b, since the quad tag adds no glyph of its own.
    EXPECT_GE(l.glyphs[1].min.x, q[1].x - 1e-3f) << "the next glyph starts after the box";
}

TEST(TextGeneratorTest, WrapsChineseBetweenCharactersAndLatinAtSpaces) {
    auto s = Box(45, 500);  // room for two 20-pixel CJK characters
    auto cjk = GenerateText("体力每十五分", s);
    EXPECT_EQ(cjk.lines.size(), 3u);
    // Punctuation does not start a line: it stays with the character before.
    auto punct = GenerateText("体力，每", s);
    ASSERT_GE(punct.lines.size(), 2u);
    // Character 2 is the comma. A plain break after two characters would start the second line
    // with it.
    EXPECT_NE(punct.lines[1].startChar, 2);
    // Measuring the first two words gives a width at which they just fit and a third cannot,
    // whatever the font's Latin widths are.
    const float fits = PreferredTextSize("aa bb", Box(500, 500)).x + 1;
    auto latin = GenerateText("aa bb cc", Box(fits, 500));
    ASSERT_EQ(latin.lines.size(), 2u);
    // Index 6 is the first c: the space at 5, where the line breaks, does not open the new line.
    EXPECT_EQ(latin.lines[1].startChar, 6);
    auto forced = GenerateText("a\nb", Box(500, 500));
    EXPECT_EQ(forced.lines.size(), 2u);
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_EQ(GenerateText("体力每十五分", s).lines.size(), 1u);
}

TEST(TextGeneratorTest, AlignsAndTruncates) {
    auto s = Box(200, 100);
    s.alignment = TextAnchor::MiddleCenter;
    auto l = GenerateText("中", s);
    ASSERT_EQ(l.lines.size(), 1u);
    const float mid = (l.glyphs[0].min.x + l.glyphs[0].max.x) / 2;
    // The tolerance leaves room for the blank margins a glyph has inside its advance width.
    EXPECT_NEAR(mid, 100, 3.0f);
    const float top = l.lines[0].top, h = l.lines[0].height;
    // A line's top is its upper edge and y falls downward, so top minus half the height is its
    // middle, here half of the 100 high box.
    EXPECT_NEAR(top - h / 2, -50, 0.5f);
    s.alignment = TextAnchor::LowerRight;
    l = GenerateText("中", s);
    EXPECT_NEAR(l.lines[0].top - l.lines[0].height, -100, 0.5f);
    EXPECT_NEAR(l.glyphs[0].max.x, 200, 3.0f);

    // Three lines in a box two lines high: the third is dropped, unless overflowing.
    auto t = Box(500, 0);
    // A box of height 0 still yields its first line, which makes it usable for measuring the line
    // height.
    const float lineH = GenerateText("x", t).lines[0].height;
    t.extents.y = lineH * 2.5f;
    auto cut = GenerateText("a\nb\nc", t);
    EXPECT_EQ(cut.lines.size(), 2u);
    EXPECT_EQ(cut.hiddenLines, 1);
    EXPECT_EQ(Glyphs(cut), 2);
    t.verticalOverflow = VerticalWrapMode::Overflow;
    EXPECT_EQ(GenerateText("a\nb\nc", t).lines.size(), 3u);
    // The first line shows even when the box is too low for it.
    t.verticalOverflow = VerticalWrapMode::Truncate;
    t.extents.y = 1;
    EXPECT_EQ(GenerateText("a\nb", t).lines.size(), 1u);
}

TEST(TextGeneratorTest, PreferredSizeIsUnwrappedWidthAndWrappedHeight) {
    auto s = Box(45, 10);
    // The width ignores the 45 limit, six characters of 20 making 120, while the height counts the
    // three lines that this limit forces. The box height of 10 cuts nothing.
    const glm::vec2 size = PreferredTextSize("体力每十五分", s);
    const float oneLine = GenerateText("体", s).lines[0].height;
    EXPECT_NEAR(size.x, 120, 2.0f);
    EXPECT_NEAR(size.y, oneLine * 3, 0.01f);
}

TEST(TextGeneratorTest, BadUtf8BecomesReplacementCharacters) {
    // 0xE4 announces a three-byte sequence, but b cannot continue it. The lone byte becomes one
    // character and b survives, giving three.
    const std::string bad = std::string("a") + static_cast<char>(0xE4) + "b";
    auto l = GenerateText(bad, Box(500, 100));
    EXPECT_EQ(l.charQuads.size(), 3u);
}

}  // namespace

#include "engine/core/Log.h"

namespace {

TEST(TextGeneratorTest, AMissingFontLaysOutWithoutGlyphsAndSaysSoOnce) {
    const std::string old = Font::DefaultPath();
    Font::SetDefaultPath("/nonexistent/font.ttf");
    engine::ScopedLogCapture log;
    auto l = GenerateText("中文", Box(500, 100));
    GenerateText("中文", Box(500, 100));
    // The default path is shared by the whole process, so it is put back before the checks. The
    // last check then shows that the failed load does not stick to later layouts.
    Font::SetDefaultPath(old);
    EXPECT_TRUE(l.glyphs.empty());
    EXPECT_EQ(l.charQuads.size(), 2u);
    EXPECT_GT(l.size.x, 0);
    int errors = 0;
    for (auto& line : log.Lines())
        if (line.level == engine::LogLevel::Error) ++errors;
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(GenerateText("中", Box(500, 100)).glyphs.size(), 1u);
}

}  // namespace
