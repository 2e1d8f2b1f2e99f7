#pragma once
// A rectangle of a texture with a pivot, a nine-slice border and a pixel
// density: what images and sprite renderers show.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <string>

#include "engine/render/Rect.h"
#include "engine/render/Texture.h"

namespace engine {

class Sprite {
public:
    // rect: pixels of the texture, from its bottom-left corner; pivot:
    // normalised within rect; border: left, bottom, right, top in pixels.
    // None without a texture; rect is clipped to the texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect,
                                          glm::vec2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f,
                                          glm::vec4 border = {0, 0, 0, 0});
    // The whole texture.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture, glm::vec4 border = {0, 0, 0, 0});

    std::string name;
    std::shared_ptr<Texture> texture;
    Rect rect;
    glm::vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;
    glm::vec4 border{0, 0, 0, 0};

    // UV rectangle of rect (uMin, vMin, uMax, vMax), v up.
    glm::vec4 outerUV() const;
    // UV rectangle inside the border.
    glm::vec4 innerUV() const;
    bool hasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
};

}  // namespace engine
