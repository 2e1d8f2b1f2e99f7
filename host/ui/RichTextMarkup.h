#pragma once
// The rich-text markup of SuperText: links written as
//   <a href=NAME color=C click_color=P>TEXT</a>
// become colour tags around their text, and quad tags
//   <quad name=PATH size=S width=W />
// stay in the text, where the text renderer leaves a box for an image.
// Both patterns are matched by PCRE2 (single-line mode: "." also matches
// line breaks); every index counts code points, as the text mesh has one
// quad per code point.
#include <string>
#include <string_view>
#include <vector>

struct HrefRecord {
    int startIndex = 0;  // first vertex of the link's text in the output mesh
    int endIndex = 0;    // last vertex
    std::string name;
};

struct QuadTag {
    int charIndex = 0;   // code point where the tag starts
    std::string name;    // group 1: the sprite path
    std::string size;    // group 2, as written
    std::string width;   // group 3, as written
};

// The displayed text of a markup: each link becomes "<color=C>TEXT</color>"
// (P instead of C for the link at position `pressed` in order), and a
// record per link. An empty markup gives "".
std::string ConvertHrefMarkup(std::string_view markup, int pressed, std::vector<HrefRecord>& links);
// Every quad tag of a displayed text, in order.
std::vector<QuadTag> FindQuadTags(std::string_view text);
// Code points in a UTF-8 text (bytes that do not continue a sequence).
int CountCodePoints(std::string_view text);
// A quad size as written: a number, or with "%" that share of fontSize.
float ParseQuadSize(std::string_view size, float fontSize);
// Whether a sprite path from text may be looked up: a relative key of
// names, no "..", no absolute path, no backslash or drive.
bool IsSpriteKey(std::string_view path);
