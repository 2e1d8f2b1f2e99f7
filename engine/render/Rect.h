#pragma once
// An axis-aligned rectangle: x, y is the minimum corner (bottom-left in the
// engine's y-up spaces).
#include <algorithm>
#include <glm/vec2.hpp>

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    static Rect MinMax(glm::vec2 mn, glm::vec2 mx) { return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}; }

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    glm::vec2 position() const { return {x, y}; }

    // Inclusive of the minimum and maximum edges.
    bool Contains(glm::vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool Overlaps(const Rect& o) const {
        return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax();
    }
    // The common part; zero-sized when they do not overlap.
    Rect Intersect(const Rect& o) const {
        float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        float x1 = std::min(xMax(), o.xMax()), y1 = std::min(yMax(), o.yMax());
        return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    bool operator==(const Rect&) const = default;
};

}  // namespace engine
