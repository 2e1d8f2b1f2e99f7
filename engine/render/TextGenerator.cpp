/*
 * Turns a string into positioned glyphs, with one quad per code point. The text passes through
 * Decode, Parse, BreakLines and Layout in that order, and all of them share one index: entry i,
 * byte offset i and quad i describe the same code point, tag characters included. Parse resolves
 * style and marks tags, BreakLines splits the entries into spans, and Layout measures the spans
 * and places them in the rectangle. Coordinates are local units with y up, while fonts are
 * measured in raster pixels and scaled back by Metrics. Stripping tags needs only the first two
 * steps.
 */
#include "engine/render/TextGenerator.h"

#include <utf8.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

namespace engine {
namespace {

enum class Kind { Glyph, Space, Newline, Tag, Quad };

struct Entry {
    uint32_t cp = 0;
    Kind kind = Kind::Glyph;
    int byte = 0;
    bool bold = false, italic = false;
    Color color;
    float size = 14.0f;
    float quadW = 0.0f, quadH = 0.0f;  // quad box, local units
    float advance = 0.0f;              // local units
};

// Parallel arrays: offsets[i] is the byte where cps[i] starts, also for replaced bytes.
struct Decoded { std::vector<uint32_t> cps; std::vector<int> offsets; };

Decoded Decode(std::string_view s) {
    Decoded d;
    auto it = s.begin();
    while (it != s.end()) {
        d.offsets.push_back(static_cast<int>(it - s.begin()));
        // The start is kept so that a failed decode resumes exactly one byte further. The bytes
        // 'a', 0xFF, 'b' give three code points at offsets 0, 1 and 2.
        auto before = it;
        try {
            d.cps.push_back(utf8::next(it, s.end()));
        } catch (const utf8::exception&) {
            it = before + 1;  // one replacement character per bad byte
            d.cps.push_back(0xFFFD);
        }
    }
    return d;
}

// Characters beside which a line may break without a space. The ranges reach beyond ideographs to
// kana, Hangul, CJK punctuation and the fullwidth forms.
bool IsCjk(uint32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Punctuation that must not begin a line.
bool NoLineStart(uint32_t c) {
    switch (c) {
        case 0xFF0C: case 0x3002: case 0xFF01: case 0xFF1F: case 0x3001: case 0xFF1B: case 0xFF1A:
        case 0xFF09: case 0x300D: case 0x300F: case 0x3011: case 0x201D: case 0x2019: case 0x2026:
        case ',': case '.': case '!': case '?': case ';': case ':': case ')':
            return true;
        default:
            return false;
    }
}

// Works byte by byte and keeps the length, so offsets found in the result also fit the input. The
// unsigned cast is needed because tolower is undefined for negative values.
std::string Lower(std::string_view s) {
    std::string o(s);
    for (auto& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return o;
}

// Strips one pair of matching quotes. A lone or mismatched quote stays in the value.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The whole value must be a finite number: "12" gives 12, "12px" gives none. It is copied to a
// string because strtof needs a terminating zero, which a view does not promise.
std::optional<float> ParseNumber(std::string_view v) {
    v = Unquote(v);
    if (v.empty() || v.size() > 16) return std::nullopt;
    std::string s(v);
    char* end = nullptr;
    float f = std::strtof(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(f)) return std::nullopt;
    return f;
}

// Attribute value of "key=value" inside a quad tag.
std::optional<std::string_view> Attribute(std::string_view body, std::string_view key) {
    // A match counts only at the start or after a space, and with '=' right behind it; otherwise
    // the search goes on. In "quad size=20 width=2", "size" gives "20". A value ends at the next
    // space, even inside quotes.
    size_t pos = 0;
    while ((pos = body.find(key, pos)) != std::string_view::npos) {
        const bool startOk = pos == 0 || body[pos - 1] == ' ';
        const size_t eq = pos + key.size();
        if (startOk && eq < body.size() && body[eq] == '=') {
            size_t end = body.find(' ', eq + 1);
            return body.substr(eq + 1, end == std::string_view::npos ? std::string_view::npos : end - eq - 1);
        }
        pos = eq;
    }
    return std::nullopt;
}

// Styles open at the current character. Bold and italic are counted so that nested tags close one
// level at a time; colors and sizes are stacks whose top applies.
struct Style {
    int bold = 0, italic = 0;
    std::vector<Color> colors;
    std::vector<float> sizes;
};

// Builds the character entries, resolving tags. Returns entries for every
// code point; tag characters get Kind::Tag (the first of a quad tag Kind::Quad).
std::vector<Entry> Parse(const Decoded& d, const TextSettings& s) {
    std::vector<Entry> out(d.cps.size());
    Style st;
    const float baseSize = static_cast<float>(std::max(1, s.fontSize));
    const bool baseBold = s.fontStyle == FontStyle::Bold || s.fontStyle == FontStyle::BoldAndItalic;
    const bool baseItalic = s.fontStyle == FontStyle::Italic || s.fontStyle == FontStyle::BoldAndItalic;
    const size_t n = d.cps.size();
    size_t i = 0;
    // Reads the style at the moment of the call. Tag characters are stamped after their tag took
    // effect, so those of an opening bold tag are bold themselves.
    auto apply = [&](Entry& e) {
        e.bold = baseBold || st.bold > 0;
        e.italic = baseItalic || st.italic > 0;
        e.color = st.colors.empty() ? s.color : st.colors.back();
        e.size = st.sizes.empty() ? baseSize : st.sizes.back();
    };
    while (i < n) {
        size_t tagEnd = 0;  // index of '>' when a tag is recognised
        if (s.richText && d.cps[i] == '<') {
            size_t j = i + 1;
            std::string body;
            // The search for '>' gives up at another '<', at a line break or after 255 characters.
            // The '<' is then plain text and scanning resumes right behind it, so in "a < <b>" the
            // second '<' still opens a tag.
            while (j < n && j - i < 256 && d.cps[j] != '>' && d.cps[j] != '<' && d.cps[j] != '\n') {
                body.push_back(d.cps[j] < 0x80 ? static_cast<char>(d.cps[j]) : '?');
                ++j;
            }
            if (j < n && d.cps[j] == '>') {
                std::string lower = Lower(body);
                bool ok = false;
                bool quad = false;
                float qSize = 0, qWidth = 1;
                if (lower == "b") { ++st.bold; ok = true; }
                else if (lower == "/b") { if (st.bold > 0) { --st.bold; ok = true; } }
                else if (lower == "i") { ++st.italic; ok = true; }
                else if (lower == "/i") { if (st.italic > 0) { --st.italic; ok = true; } }
                else if (lower == "/color") { if (!st.colors.empty()) { st.colors.pop_back(); ok = true; } }
                else if (lower == "/size") { if (!st.sizes.empty()) { st.sizes.pop_back(); ok = true; } }
                else if (lower.rfind("color=", 0) == 0) {
                    // The value comes from body, which keeps its letter case, while the tag name
                    // was matched in lower.
                    if (auto c = Color::Parse(Unquote(std::string_view(body).substr(6)))) {
                        st.colors.push_back(*c);
                        ok = true;
                    }
                } else if (lower.rfind("size=", 0) == 0) {
                    if (auto v = ParseNumber(std::string_view(body).substr(5)); v && *v > 0 && *v <= 1000) {
                        st.sizes.push_back(*v);
                        ok = true;
                    }
                } else if (lower.rfind("quad", 0) == 0 && (lower.size() == 4 || lower[4] == ' ')) {
                    std::string_view b = body;
                    // A closing slash may touch the last attribute: without this, "width=2/" would
                    // not parse as a number.
                    if (!b.empty() && b.back() == '/') b.remove_suffix(1);
                    // The defaults are a box as high as the current text size and as wide as it is
                    // high. An attribute that is malformed or out of range leaves its default.
                    qSize = st.sizes.empty() ? baseSize : st.sizes.back();
                    if (auto v = Attribute(b, "size"); v)
                        if (auto f = ParseNumber(*v); f && *f >= 0 && *f <= 10000) qSize = *f;
                    if (auto v = Attribute(b, "width"); v)
                        if (auto f = ParseNumber(*v); f && *f >= 0 && *f <= 100) qWidth = *f;
                    ok = quad = true;
                }
                if (ok) {
                    tagEnd = j;
                    for (size_t k = i; k <= tagEnd; ++k) {
                        Entry& e = out[k];
                        e.cp = d.cps[k];
                        e.byte = d.offsets[k];
                        e.kind = Kind::Tag;
                        apply(e);
                    }
                    if (quad) {
                        // Only the '<' carries the box; the rest of the tag stays Kind::Tag with
                        // no advance, so the width counts once. Size 20 with width 1.5 gives a box
                        // 20 high and 30 wide.
                        out[i].kind = Kind::Quad;
                        out[i].quadH = qSize;
                        out[i].quadW = qSize * qWidth;
                    }
                    i = tagEnd + 1;
                    continue;
                }
            }
        }
        Entry& e = out[i];
        e.cp = d.cps[i];
        e.byte = d.offsets[i];
        e.kind = e.cp == '\n' ? Kind::Newline : (e.cp == ' ' || e.cp == '\t' || e.cp == 0x3000) ? Kind::Space : Kind::Glyph;
        apply(e);
        ++i;
    }
    return out;
}

// Measures entries in local units. The font is asked at a whole pixel size and the answer is
// scaled by Unit: size 14 at 1.5 pixels per unit rasters at 21, so an advance of 12 pixels is 8
// units. Without a font, fixed fractions of the size stand in.
struct Metrics {
    Font* font;
    float ppu;
    // The lower bound of 1 keeps Unit from dividing by zero. Sizes over the upper bound use the
    // largest raster, and Unit scales it up.
    int Raster(float size) const { return std::clamp(static_cast<int>(std::lround(size * ppu)), 1, Font::kMaxPixelSize); }
    static FontStyle StyleOf(const Entry& e) {
        return e.bold && e.italic ? FontStyle::BoldAndItalic : e.bold ? FontStyle::Bold : e.italic ? FontStyle::Italic : FontStyle::Normal;
    }
    float Unit(float size) const { return size / static_cast<float>(Raster(size)); }
    float LineHeight(const Entry& e) const {
        return font ? font->LineHeight(Raster(e.size), StyleOf(e)) * Unit(e.size) : e.size * 1.2f;
    }
    float Ascent(const Entry& e) const {
        return font ? font->Ascent(Raster(e.size), StyleOf(e)) * Unit(e.size) : e.size;
    }
    float Advance(const Entry& e) const {
        switch (e.kind) {
            case Kind::Tag: case Kind::Newline: return 0.0f;
            case Kind::Quad: return e.quadW;
            case Kind::Space:
                // A tab is as wide as four spaces of the same style, wherever it stands in the
                // line.
                if (e.cp == '\t') return Advance(Entry{' ', Kind::Space, 0, e.bold, e.italic, e.color, e.size}) * 4;
                [[fallthrough]];
            default:
                if (!font) return e.size * 0.5f;
                return font->Glyph(e.cp, Raster(e.size), StyleOf(e)).advance * Unit(e.size);
        }
    }
};

// Half-open range of entries. A newline belongs to the line it ends, and the spans follow each
// other without gaps, so every entry lies in exactly one.
struct LineSpan { size_t begin, end; };

// Greedy: fills a line until a visible entry no longer fits, then cuts at the last allowed break.
// With 10 units per character and width 50, "abc defg" overflows at 'e'; the cut falls after the
// space, and 'd' moves down with it.
std::vector<LineSpan> BreakLines(const std::vector<Entry>& es, const Metrics& m, bool wrap, float width) {
    std::vector<LineSpan> lines;
    size_t start = 0;
    float x = 0;
    size_t lastBreak = 0;  // 0: none on this line yet (a line never breaks at its own start)
    // The slack keeps rounding errors from wrapping text that fits exactly.
    const float limit = width + 0.01f;
    uint32_t prevVisible = 0;
    for (size_t i = 0; i < es.size(); ++i) {
        const Entry& e = es[i];
        if (e.kind == Kind::Newline) {
            lines.push_back({start, i + 1});
            start = i + 1;
            x = 0;
            lastBreak = 0;
            prevVisible = 0;
            continue;
        }
        const bool visible = e.kind == Kind::Glyph || e.kind == Kind::Quad;
        // Allows a break before this character when it or the previous visible one is CJK, unless
        // it is punctuation that may not begin a line. Tags in between do not reset prevVisible.
        if (visible && i > start && prevVisible && !NoLineStart(e.cp) && (IsCjk(e.cp) || IsCjk(prevVisible)))
            lastBreak = i;
        const float w = m.Advance(e);
        // Only visible entries wrap, so trailing spaces may hang past the edge. Requiring x > 0
        // lets a character wider than the line stay on it instead of making empty lines without
        // end.
        if (wrap && visible && x > 0 && x + w > limit) {
            // With no break on this line, a long word is cut right before the character that
            // overflows.
            size_t cut = lastBreak > start ? lastBreak : i;
            lines.push_back({start, cut});
            start = cut;
            x = 0;
            // Entries between the cut and i already belong to the new line, so their widths are
            // added up again.
            for (size_t k = start; k < i; ++k) x += m.Advance(es[k]);
            // Spaces that led the new line are dropped from its width.
            lastBreak = 0;
        }
        x += w;
        // The break lies behind the space, which stays at the end of the upper line.
        if (e.kind == Kind::Space) lastBreak = i + 1;
        if (visible) prevVisible = e.cp;
    }
    // Added even when empty: an empty text has one line, and a text ending in a newline has a
    // blank last one.
    lines.push_back({start, es.size()});
    return lines;
}

TextLayout Layout(std::string_view text, const TextSettings& s, bool wrapOverride, bool doWrap) {
    TextLayout out;
    // Holds a reference for the whole call, since Metrics keeps only a raw pointer.
    auto fontHolder = s.font ? s.font : Font::Default();
    Metrics m{fontHolder.get(), s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 1.0f};
    Decoded d = Decode(text);
    std::vector<Entry> es = Parse(d, s);
    const bool wrap = wrapOverride ? doWrap : s.horizontalOverflow == HorizontalWrapMode::Wrap;
    // A rectangle without width turns wrapping off, as nothing would fit in it.
    auto spans = BreakLines(es, m, wrap && s.extents.x > 0, s.extents.x);

    out.charQuads.assign(es.size(), {});
    out.byteOffsets = d.offsets;
    out.isTag.resize(es.size());
    for (size_t i = 0; i < es.size(); ++i) out.isTag[i] = es[i].kind == Kind::Tag || es[i].kind == Kind::Quad;

    struct LineMetrics { float height, ascent, width; };
    std::vector<LineMetrics> lm;
    float total = 0, widest = 0;
    // Stands for the unstyled text, to give lines without visible content or spaces a height.
    Entry base;
    base.size = static_cast<float>(std::max(1, s.fontSize));
    base.bold = s.fontStyle == FontStyle::Bold || s.fontStyle == FontStyle::BoldAndItalic;
    base.italic = s.fontStyle == FontStyle::Italic || s.fontStyle == FontStyle::BoldAndItalic;
    for (auto& sp : spans) {
        float h = 0, asc = 0, x = 0, w = 0;
        for (size_t i = sp.begin; i < sp.end; ++i) {
            const Entry& e = es[i];
            if (e.kind == Kind::Glyph || e.kind == Kind::Space) {
                h = std::max(h, m.LineHeight(e));
                asc = std::max(asc, m.Ascent(e));
            } else if (e.kind == Kind::Quad) {
                h = std::max(h, e.quadH);
                asc = std::max(asc, e.quadH);
            }
            x += m.Advance(e);
            // The width is taken at the last visible entry, so trailing spaces do not shift
            // centred or right-aligned lines.
            if (e.kind == Kind::Glyph || e.kind == Kind::Quad) w = x;
        }
        if (h == 0) {
            h = m.LineHeight(base);
            asc = m.Ascent(base);
        }
        // Spacing scales the height but not the ascent, so the extra room goes below the baseline.
        h *= s.lineSpacing;
        lm.push_back({h, asc, w});
        total += h;
        widest = std::max(widest, w);
    }
    // Taken before truncation, so hidden lines count too.
    out.size = {widest, total};

    // Truncation keeps whole lines that fit, and always the first.
    size_t shown = spans.size();
    // Three lines of 20 in a height of 50: two reach 40, the third would reach 60, so shown is 2
    // and hiddenLines is 1.
    if (s.verticalOverflow == VerticalWrapMode::Truncate) {
        float acc = 0;
        shown = 0;
        for (auto& l : lm) {
            if (shown > 0 && acc + l.height > s.extents.y + 0.01f) break;
            acc += l.height;
            ++shown;
        }
        out.hiddenLines = static_cast<int>(spans.size() - shown);
    }
    float blockH = 0;
    for (size_t li = 0; li < shown; ++li) blockH += lm[li].height;

    // The local origin lies at the pivot. For 200 x 100 and a centred pivot, left is -100 and top
    // is 50.
    const float left = -s.pivot.x * s.extents.x;
    const float top = (1.0f - s.pivot.y) * s.extents.y;
    const int a = static_cast<int>(s.alignment);
    // Relies on TextAnchor listing rows of three from the top. MiddleRight is 5: 5 / 3 = 1 gives
    // 0.5 down, 5 % 3 = 2 gives 1.0 across. The division must stay an integer one.
    const float vAlign = (a / 3) * 0.5f, hAlign = (a % 3) * 0.5f;
    // A block taller than the rectangle makes the difference negative: lower alignment then
    // overflows at the top, middle alignment at both ends.
    float y = top - (s.extents.y - blockH) * vAlign;
    for (size_t li = 0; li < spans.size(); ++li) {
        const auto& sp = spans[li];
        const bool visibleLine = li < shown;
        float lineTop = y;
        float x = left + (s.extents.x - lm[li].width) * hAlign;
        const float baseline = lineTop - lm[li].ascent;
        if (visibleLine) out.lines.push_back({static_cast<int>(sp.begin), lineTop, lm[li].height, lm[li].width});
        for (size_t i = sp.begin; i < sp.end; ++i) {
            const Entry& e = es[i];
            const float adv = m.Advance(e);
            auto& q = out.charQuads[i];
            if (!visibleLine) {
                // Characters of hidden lines keep a quad, shrunk to a point, so that charQuads
                // still matches the string.
                q = {glm::vec2(x, baseline), glm::vec2(x, baseline), glm::vec2(x, baseline), glm::vec2(x, baseline)};
                continue;
            }
            if (e.kind == Kind::Glyph && m.font) {
                const int raster = m.Raster(e.size);
                const auto style = Metrics::StyleOf(e);
                const GlyphInfo& g = m.font->Glyph(e.cp, raster, style);
                const float u = m.Unit(e.size);
                // Each glyph hangs from its own ascent over the shared baseline, so mixed sizes
                // line up at the foot. In a line with ascent 20, a character with ascent 10 starts
                // 10 below the line's top.
                const float glyphTop = baseline + m.Ascent(e);
                const glm::vec2 mn{x + g.left * u, glyphTop - g.height * u};
                const glm::vec2 mx{x + (g.left + g.width) * u, glyphTop};
                q = {glm::vec2(mn.x, mx.y), mx, glm::vec2(mx.x, mn.y), mn};
                // A glyph with no page has nothing to draw, but its character quad is already set.
                if (g.page >= 0) {
                    const float ps = static_cast<float>(Font::kPageSize);
                    out.glyphs.push_back({m.font->Page(raster, style, g.page), mn, mx,
                                          {g.pixels.xMin() / ps, g.pixels.yMin() / ps, g.pixels.xMax() / ps,
                                           g.pixels.yMax() / ps},
                                          e.color, static_cast<int>(i)});
                }
            } else if (e.kind == Kind::Quad) {
                // The box stands on the baseline and only reserves space; no glyph is emitted for
                // it.
                q = {glm::vec2(x, baseline + e.quadH), glm::vec2(x + e.quadW, baseline + e.quadH),
                     glm::vec2(x + e.quadW, baseline), glm::vec2(x, baseline)};
            } else {
                // Spaces and tags: flat quads on the baseline, as wide as they advance.
                q = {glm::vec2(x, baseline), glm::vec2(x + adv, baseline), glm::vec2(x + adv, baseline),
                     glm::vec2(x, baseline)};
            }
            x += adv;
        }
        if (visibleLine) y -= lm[li].height;
    }
    return out;
}

}  // namespace

TextLayout GenerateText(std::string_view text, const TextSettings& settings) {
    return Layout(text, settings, false, false);
}

// Needs two layouts, since width is wanted without wrapping and height with it. Newlines still
// split the unwrapped text, so the width is that of its longest line.
glm::vec2 PreferredTextSize(std::string_view text, const TextSettings& settings) {
    TextSettings s = settings;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    const float width = Layout(text, s, true, false).size.x;
    const float height = Layout(text, s, false, false).size.y;
    return {width, height};
}

std::string StripRichText(std::string_view text) {
    TextSettings s;
    Decoded d = Decode(text);
    auto es = Parse(d, s);
    std::string out;
    for (size_t i = 0; i < es.size(); ++i) {
        if (es[i].kind == Kind::Tag || es[i].kind == Kind::Quad) continue;
        // Copies the source bytes up to the next code point, so bytes that failed to decode come
        // through unchanged. The last character runs to the end of the text.
        const size_t end = i + 1 < d.offsets.size() ? static_cast<size_t>(d.offsets[i + 1]) : text.size();
        out.append(text.substr(static_cast<size_t>(d.offsets[i]), end - static_cast<size_t>(d.offsets[i])));
    }
    return out;
}

}  // namespace engine
