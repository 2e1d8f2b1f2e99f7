/*
 * Reveals rich text a few visible characters at a time and compares the resulting strings. The
 * count is in code points outside tags, while tags are copied whole and those still open at the
 * cut are closed again, so a prefix stays well formed.
 */
#include "engine/tween/TypedText.h"

#include <gtest/gtest.h>

namespace {

std::string PrefixOf(const engine::TypedText& t, int n) {
    std::string out;
    t.Prefix(n, out);
    return out;
}

TEST(TypedText, PrefixesKeepTagsWholeAndCloseWhatIsOpen) {
    engine::TypedText t("ab<color=#ff0000>cd</color>e", true);
    EXPECT_EQ(t.glyphs(), 5);
    struct Case { int n; const char* want; };
    // At 2 the colour tag is held back until its first character shows, and a count of 9, past the
    // five glyphs, gives the whole text.
    const Case cases[] = {
        {0, ""},
        {2, "ab"},
        {3, "ab<color=#ff0000>c</color>"},
        {4, "ab<color=#ff0000>cd</color>"},
        {5, "ab<color=#ff0000>cd</color>e"},
        {9, "ab<color=#ff0000>cd</color>e"},
    };
    for (const auto& c : cases) EXPECT_EQ(PrefixOf(t, c.n), c.want) << c.n;
}

TEST(TypedText, NestedTagsCloseInnermostFirst) {
    engine::TypedText t("<b><i>xy</i></b>", true);
    EXPECT_EQ(t.glyphs(), 2);
    EXPECT_EQ(PrefixOf(t, 1), "<b><i>x</i></b>");
}

TEST(TypedText, CountsCodePointsAndLeavesPlainTextAlone) {
    engine::TypedText chinese("硬币<b>正面</b>", true);
    EXPECT_EQ(chinese.glyphs(), 4);
    EXPECT_EQ(PrefixOf(chinese, 3), "硬币<b>正</b>");
    // Without rich text, or a "<" that opens no tag, everything is visible.
    engine::TypedText plain("<b>x", false);
    EXPECT_EQ(plain.glyphs(), 4);
    engine::TypedText lone("a < b", true);
    EXPECT_EQ(lone.glyphs(), 5);
    EXPECT_EQ(PrefixOf(lone, 3), "a <");
}

}  // namespace
