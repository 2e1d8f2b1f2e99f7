/*
 * Tests the text functions behind rich text: turning link markup into colour tags with vertex
 * ranges, finding quad tags for inline images, and checking sprite names. Positions count code
 * points, not bytes, and are multiplied by four because a character has four vertices. The tests
 * are tables of markup with the expected output, followed by one very long input.
 */
#include "host/ui/RichTextMarkup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The vertex range of a link in the converted text, both ends included.
struct Link { int start, end; std::string name; };

TEST(RichTextMarkupTest, LinksBecomeColourTagsWithCodePointVertexIndices) {
    struct Case { const char* what; std::string markup; int pressed; std::string output; std::vector<Link> links; };
    // Tags count as characters in the indices. In the first case "abc" and the 15 characters of
    // the colour tag come before the link, so it starts at 18 x 4 = 72; "def" ends at character
    // 21, so its last vertex is 21 x 4 - 1 = 83. The emoji takes four bytes but counts as one: 1 +
    // 2 + 11 = 14 characters, so that link starts at 56.
    const Case cases[] = {
        {"three characters then a link", "abc<a href=x color=#ff0000 click_color=#00ff00>def</a>", -1,
         "abc<color=#ff0000>def</color>", {{72, 83, "x"}}},
        {"the pressed link takes its click colour", "abc<a href=x color=#ff0000 click_color=#00ff00>def</a>", 0,
         "abc<color=#00ff00>def</color>", {{72, 83, "x"}}},
        {"missing click colour: shown as written", "<a href=x color=red>hi</a>", -1, "<a href=x color=red>hi</a>", {}},
        {"unclosed link: shown as written", "<a href=x color=red click_color=blue>open", -1,
         "<a href=x color=red click_color=blue>open", {}},
        {"nested: the shortest text up to the first closing tag",
         "<a href=o color=red click_color=blue>A<a href=i color=green click_color=blue>B</a>C</a>", -1,
         "<color=red>A<a href=i color=green click_color=blue>B</color>C</a>", {{44, 207, "o"}}},
        {"a line break inside a link", "<a href=x color=red click_color=blue>one\ntwo</a>", -1,
         "<color=red>one\ntwo</color>", {{44, 71, "x"}}},
        {"a line break in the name ends no link", "<a href=x\ny color=red click_color=blue>t</a>", -1,
         "<a href=x\ny color=red click_color=blue>t</a>", {}},
        {"a Chinese link after Chinese text with an emoji before it",
         "\xF0\x9F\x98\x80中文<a href=链接 color=red click_color=blue>点我</a>", -1,
         "\xF0\x9F\x98\x80中文<color=red>点我</color>", {{56, 63, "链接"}}},
        {"two links, the second pressed",
         "<a href=a color=red click_color=blue>1</a><a href=b color=red click_color=blue>2</a>", 1,
         "<color=red>1</color><color=blue>2</color>", {{44, 47, "a"}, {4 * 32, 4 * 33 - 1, "b"}}},
        {"empty", "", -1, "", {}},
    };
    for (const auto& c : cases) {
        std::vector<HrefRecord> links;
        EXPECT_EQ(ConvertHrefMarkup(c.markup, c.pressed, links), c.output) << c.what;
        // Fatal, because the loop below indexes both lists by the same i.
        ASSERT_EQ(links.size(), c.links.size()) << c.what;
        for (size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(links[i].startIndex, c.links[i].start) << c.what;
            EXPECT_EQ(links[i].endIndex, c.links[i].end) << c.what;
            EXPECT_EQ(links[i].name, c.links[i].name) << c.what;
        }
    }
}

TEST(RichTextMarkupTest, QuadTagsSizesAndSpriteKeys) {
    const auto quads = FindQuadTags("中<quad name=emoji/smile size=50% width=1 />x<quad name=a size=.5 width=2 />");
    ASSERT_EQ(quads.size(), 2u);
    // The Chinese character before the tag is three bytes but one position. The second tag follows
    // it, the first tag's 42 characters and the "x".
    EXPECT_EQ(quads[0].charIndex, 1);
    EXPECT_EQ(quads[0].name, "emoji/smile");
    EXPECT_EQ(quads[0].size, "50%");
    EXPECT_EQ(quads[1].charIndex, 1 + 42 + 1);
    EXPECT_FLOAT_EQ(ParseQuadSize("50%", 20), 10);  // a share of the font size
    EXPECT_FLOAT_EQ(ParseQuadSize(".5", 20), 0.5f);
    EXPECT_FLOAT_EQ(ParseQuadSize("junk", 20), 0);
    EXPECT_TRUE(FindQuadTags("<quad name=a size=x width=1 />").empty());
    // A sprite key is a relative path with forward slashes and non-empty parts. Parts made of
    // dots, a leading slash, a drive letter and backslashes are refused.
    for (const char* bad : {"../secret", "a/../../b", "/etc/passwd", "C:/x", "a\\b", "", "a//b", "./a"})
        EXPECT_FALSE(IsSpriteKey(bad)) << bad;
    EXPECT_TRUE(IsSpriteKey("emoji/smile"));
}

// A matcher that recursed once per character could run out of stack on the 200000-character tail,
// whose link has no closing tag.
TEST(RichTextMarkupTest, ALongTextIsParsedWithoutDeepRecursion) {
    std::string markup;
    for (int i = 0; i < 20000; ++i) markup += "text <a href=l color=red click_color=blue>link</a> ";
    markup += "<a href=open color=red click_color=blue>";
    markup.append(200000, 'x');  // an unclosed link over a long tail
    std::vector<HrefRecord> links;
    const std::string out = ConvertHrefMarkup(markup, -1, links);
    EXPECT_EQ(links.size(), 20000u);
    // The last of the 20000 repeats starts at 19999 x 29; its "text " and the colour tag add 5 +
    // 11 = 16.
    EXPECT_EQ(links.back().startIndex, 4 * (19999 * 29 + 16));  // 29 code points per repeat
    // A repeat shrinks from 51 characters to 29, while the unclosed link and its tail pass through
    // unchanged.
    EXPECT_EQ(out.size(), 20000u * 29 + markup.size() - 20000u * 51);
}

}  // namespace
