/*
 * Builds sprites as clipped pixel rectangles of a texture and turns those rectangles into UVs.
 * FromTexture passes the full texture size on to Create, which does the clamping and fills in the
 * sprite. The UV methods divide by the texture's current size at each call and give all zeros when
 * the sprite has no texture.
 */
#include "engine/render/Sprite.h"

#include <algorithm>
#include <glm/common.hpp>

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, glm::vec2 pivot,
                                       float pixelsPerUnit, glm::vec4 border) {
    if (!texture) return nullptr;
    auto s = std::make_shared<Sprite>();
    const float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
    const float x0 = std::clamp(rect.x, 0.0f, tw), y0 = std::clamp(rect.y, 0.0f, th);
    // The far edges clamp no lower than x0 and y0, so the size is never negative. On a 64 pixel
    // wide texture, x 50 with width 30 becomes width 14.
    const float x1 = std::clamp(rect.xMax(), x0, tw), y1 = std::clamp(rect.yMax(), y0, th);
    s->rect = {x0, y0, x1 - x0, y1 - y0};
    s->pivot = pivot;
    s->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    s->border = glm::max(border, glm::vec4(0.0f));
    // The name has to be read before the next line moves the pointer away.
    s->name = texture->name;
    s->texture = std::move(texture);
    return s;
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture, glm::vec4 border) {
    if (!texture) return nullptr;
    Rect r{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    return Create(std::move(texture), r, {0.5f, 0.5f}, 100.0f, border);
}

glm::vec4 Sprite::outerUV() const {
    if (!texture) return {0, 0, 0, 0};
    const float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
    return {rect.x / tw, rect.y / th, rect.xMax() / tw, rect.yMax() / th};
}

glm::vec4 Sprite::innerUV() const {
    if (!texture) return {0, 0, 0, 0};
    const float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
    return {(rect.x + border.x) / tw, (rect.y + border.y) / th, (rect.xMax() - border.z) / tw,
            (rect.yMax() - border.w) / th};
}

}  // namespace engine
