#pragma once
// Conversions between screen points (pixels from the bottom-left, y up)
// and rectangle transforms. A camera of none means screen-space overlay,
// where world coordinates are screen pixels.
#include <glm/glm.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Rect.h"

namespace engine {

class RectTransform;
class Transform;

class RectTransformUtility {
public:
    static Ray ScreenPointToRay(const Camera* cam, glm::vec2 screenPoint);
    // Where the screen point's ray meets the rectangle's plane. False when
    // the ray runs parallel to it or the plane lies behind.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, glm::vec2 screenPoint,
                                                   const Camera* cam, glm::vec3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, glm::vec2 screenPoint,
                                                   const Camera* cam, glm::vec2& localPoint);
    // Edges count as inside.
    static bool RectangleContainsScreenPoint(const RectTransform* rect, glm::vec2 screenPoint, const Camera* cam);
    static glm::vec2 WorldToScreenPoint(const Camera* cam, const glm::vec3& worldPoint);
    // The screen-space bounding box of the rectangle.
    static Rect ScreenRect(const RectTransform* rect, const Camera* cam);
    // Bounds (min, max) of child's rectangle and every active rectangle
    // below it, in root's local space.
    static Rect CalculateRelativeRectTransformBounds(const Transform* root, const Transform* child);
};

}  // namespace engine
