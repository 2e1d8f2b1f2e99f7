/*
 * Turns colour text into a Color, blends colours and converts them to 8-bit for SDL. Parse takes
 * either a name, looked up without regard to case, or hex digits after a '#', and both routes end
 * in FromBytes. Bad text gives an empty optional, not a fallback colour, so the caller decides
 * what to use.
 */
#include "engine/render/Color.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace engine {
namespace {

// Returns -1 for a character that is not a hex digit, which Parse uses to reject the text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Named { const char* name; uint8_t r, g, b, a; };
constexpr std::array<Named, 22> kNames{{
    {"aqua", 0, 255, 255, 255},      {"black", 0, 0, 0, 255},       {"blue", 0, 0, 255, 255},
    {"brown", 165, 42, 42, 255},     {"cyan", 0, 255, 255, 255},    {"darkblue", 0, 0, 160, 255},
    {"fuchsia", 255, 0, 255, 255},   {"green", 0, 128, 0, 255},     {"grey", 128, 128, 128, 255},
    {"gray", 128, 128, 128, 255},    {"lightblue", 173, 216, 230, 255}, {"lime", 0, 255, 0, 255},
    {"magenta", 255, 0, 255, 255},   {"maroon", 128, 0, 0, 255},    {"navy", 0, 0, 128, 255},
    {"olive", 128, 128, 0, 255},     {"orange", 255, 165, 0, 255},  {"purple", 128, 0, 128, 255},
    {"red", 255, 0, 0, 255},         {"silver", 192, 192, 192, 255}, {"teal", 0, 128, 128, 255},
    {"white", 255, 255, 255, 255},
}};

}  // namespace

std::optional<Color> Color::Parse(std::string_view t) {
    if (t.empty()) return std::nullopt;
    if (t.front() != '#') {
        std::string lower(t);
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes above 127 can be as plain char.
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "yellow") return FromBytes(255, 255, 0);
        for (auto& n : kNames)
            if (lower == n.name) return FromBytes(n.r, n.g, n.b, n.a);
        return std::nullopt;
    }
    t.remove_prefix(1);
    // All digits are checked before any is combined, so the lambdas below never see -1.
    for (char c : t)
        if (HexDigit(c) < 0) return std::nullopt;
    auto byteAt = [&](size_t i) { return static_cast<uint8_t>(HexDigit(t[i]) * 16 + HexDigit(t[i + 1])); };
    // Times 17 repeats the digit, as in the short form: 8 becomes 136 (0x88) and F becomes 255.
    auto nibbleAt = [&](size_t i) { return static_cast<uint8_t>(HexDigit(t[i]) * 17); };
    // The digit count alone picks the form; a lone '#' or five digits fall to the default.
    switch (t.size()) {
        case 3: return FromBytes(nibbleAt(0), nibbleAt(1), nibbleAt(2));
        case 4: return FromBytes(nibbleAt(0), nibbleAt(1), nibbleAt(2), nibbleAt(3));
        case 6: return FromBytes(byteAt(0), byteAt(2), byteAt(4));
        case 8: return FromBytes(byteAt(0), byteAt(2), byteAt(4), byteAt(6));
        default: return std::nullopt;
    }
}

Color Color::Lerp(const Color& a, const Color& b, float t) {
    // Clamping keeps the result between a and b, even for a t that overshoots.
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

SDL_Color Color::ToSDL() const {
    // Adding 0.5 rounds to nearest instead of cutting off: 0.5 gives 127.5 + 0.5 = 128. The clamp
    // comes first because components may leave [0, 1], for example after multiplying by a factor.
    auto to8 = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return SDL_Color{to8(r), to8(g), to8(b), to8(a)};
}

}  // namespace engine
