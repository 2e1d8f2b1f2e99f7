#pragma once
// A linear RGBA colour with components in [0, 1], as scripts and widgets use
// them. Converted to 8-bit only when handed to the renderer.
#include <SDL2/SDL_pixels.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    // "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a colour name ("red",
    // "white", ...). None for anything else.
    static std::optional<Color> Parse(std::string_view text);

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }

    static Color Lerp(const Color& a, const Color& b, float t);

    SDL_Color ToSDL() const;

    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
    constexpr bool operator==(const Color&) const = default;
};

}  // namespace engine
