/*
 * Converts in two directions. Screen points become rays that are met with a rectangle's plane and
 * taken into its local space, where the containment test is a plain comparison. Rectangles go the
 * other way: their corners are transformed to the screen or to a root's space and reduced to a
 * minimum and maximum.
 */
#include "engine/ui/RectTransformUtility.h"

#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Ray RectTransformUtility::ScreenPointToRay(const Camera* cam, glm::vec2 sp) {
    if (cam) return cam->ScreenPointToRay(sp);
    // The overlay ray starts at z -100 and points along +z, so it meets an unrotated rectangle at
    // z 0 with t = 100. One placed before z -100 gives a negative t and is not hit.
    return {glm::vec3(sp.x, sp.y, -100.0f), glm::vec3(0, 0, 1)};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, glm::vec2 sp,
                                                              const Camera* cam, glm::vec3& world) {
    world = glm::vec3(0.0f);
    if (!rect) return false;
    const Ray ray = ScreenPointToRay(cam, sp);
    const glm::vec3 normal = rect->rotation() * glm::vec3(0, 0, -1);
    const glm::vec3 point = rect->position();
    const float denom = glm::dot(ray.direction, normal);
    // A ray almost parallel to the plane would divide by nearly zero. The output stays at the zero
    // set above on this and the other failures.
    if (std::fabs(denom) < 1e-6f) return false;
    const float t = glm::dot(point - ray.origin, normal) / denom;
    if (t < 0) return false;
    world = ray.GetPoint(t);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, glm::vec2 sp,
                                                              const Camera* cam, glm::vec2& local) {
    local = glm::vec2(0.0f);
    glm::vec3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, sp, cam, world)) return false;
    // Dropping z loses nothing, because the hit lies in the rectangle's own plane, where local z
    // is 0 up to rounding.
    local = glm::vec2(rect->InverseTransformPoint(world));
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, glm::vec2 sp, const Camera* cam) {
    glm::vec2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, sp, cam, local)) return false;
    return rect->rect().Contains(local);
}

glm::vec2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, const glm::vec3& world) {
    if (!cam) return {world.x, world.y};
    return glm::vec2(cam->WorldToScreenPoint(world));
}

Rect RectTransformUtility::ScreenRect(const RectTransform* rect, const Camera* cam) {
    if (!rect) return {};
    // The limits start inverted so that the first corner replaces both.
    glm::vec2 mn(std::numeric_limits<float>::max()), mx(std::numeric_limits<float>::lowest());
    for (auto& c : rect->GetWorldCorners()) {
        const glm::vec2 s = WorldToScreenPoint(cam, c);
        mn = glm::min(mn, s);
        mx = glm::max(mx, s);
    }
    return Rect::MinMax(mn, mx);
}

namespace {
void Grow(const Transform* t, const glm::mat4& toRoot, glm::vec2& mn, glm::vec2& mx, bool& any) {
    auto* go = t->gameObject();
    // An inactive object ends the walk for its whole subtree. An active one with a plain transform
    // adds no corners, but its children are still visited.
    if (!go || !go->activeInHierarchy()) return;
    if (auto* rt = dynamic_cast<const RectTransform*>(t)) {
        const glm::mat4 m = toRoot * rt->localToWorldMatrix();
        for (auto& c : rt->GetLocalCorners()) {
            const glm::vec2 p = glm::vec2(m * glm::vec4(c, 1.0f));
            mn = glm::min(mn, p);
            mx = glm::max(mx, p);
            any = true;
        }
    }
    for (auto* ch : go->children()) Grow(ch->transform(), toRoot, mn, mx, any);
}
}  // namespace

Rect RectTransformUtility::CalculateRelativeRectTransformBounds(const Transform* root, const Transform* child) {
    if (!root || !child) return {};
    glm::vec2 mn(std::numeric_limits<float>::max()), mx(std::numeric_limits<float>::lowest());
    bool any = false;
    Grow(child, root->worldToLocalMatrix(), mn, mx, any);
    // If no active rectangle was found, the limits are still inverted and would make a nonsense
    // rectangle, so an empty one is returned.
    return any ? Rect::MinMax(mn, mx) : Rect{};
}

}  // namespace engine
