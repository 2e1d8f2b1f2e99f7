#pragma once
// Lays out a text in a rectangle: rich-text tags, line wrapping (Latin at
// spaces, CJK between characters), alignment and truncation. The result
// holds one quad per character of the string, tags included (tags and
// spaces give flat quads), for widgets that locate characters, plus the
// glyph quads to draw.
//
// Tags: <b> </b>, <i> </i>, <color=#RRGGBB[AA]|name> </color>, <size=N>
// </size>, and <quad ... size=N width=W /> which leaves an empty box of
// N x N*W. Anything else, and a closing tag with nothing open, is text.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Color.h"
#include "engine/render/Font.h"

namespace engine {

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextSettings {
    std::shared_ptr<Font> font;   // none: the default font
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    Color color = Color::White();
    float lineSpacing = 1.0f;
    bool richText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    glm::vec2 extents{0.0f};      // the rectangle's size, local units
    glm::vec2 pivot{0.5f};        // where the local origin lies in it
    float pixelsPerUnit = 1.0f;   // raster pixels per local unit (canvas scale)
    bool operator==(const TextSettings&) const = default;
};

struct TextGlyph {
    std::shared_ptr<Texture> texture;
    glm::vec2 min{0.0f}, max{0.0f};   // local units
    glm::vec4 uv{0.0f};               // uMin, vMin, uMax, vMax
    Color color;
    int charIndex = 0;
};

struct TextLine {
    int startChar = 0;   // first character of the line
    float top = 0.0f;    // local y of the line's top
    float height = 0.0f;
    float width = 0.0f;  // without trailing spaces
};

struct TextLayout {
    // Per character (code point) of the string: top-left, top-right,
    // bottom-right, bottom-left in local units.
    std::vector<std::array<glm::vec2, 4>> charQuads;
    std::vector<int> byteOffsets;   // where each character starts in the string
    std::vector<bool> isTag;        // character belongs to a tag
    std::vector<TextLine> lines;    // shown lines
    std::vector<TextGlyph> glyphs;
    glm::vec2 size{0.0f};           // width of the widest line, height of all lines
    int hiddenLines = 0;            // lines dropped by truncation
};

TextLayout GenerateText(std::string_view text, const TextSettings& settings);
// The size the text wants: unwrapped width, and the height of the text
// wrapped at settings.extents.x (when wrapping).
glm::vec2 PreferredTextSize(std::string_view text, const TextSettings& settings);
// The text with rich-text tags removed.
std::string StripRichText(std::string_view text);

}  // namespace engine
