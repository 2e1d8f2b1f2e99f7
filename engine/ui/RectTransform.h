#pragma once
// A transform for user-interface elements: a rectangle placed relative to
// its parent's rectangle by anchors (normalised points of the parent rect),
// a pivot (normalised point of its own rect), an anchored position (pivot
// relative to the anchor reference point) and a size delta (size beyond
// the anchors' span).
//
// The anchored values are the truth; the plain transform's localPosition is
// kept derived from them, so matrices, world positions and children work as
// for any transform. Writes to localPosition from outside (world moves,
// re-parenting that keeps the world position, tweens of the position) are
// taken up into the anchored position when next read.
#include <array>
#include <glm/glm.hpp>

#include "engine/core/Transform.h"
#include "engine/render/Rect.h"

namespace engine {

enum class RectAxis { Horizontal = 0, Vertical = 1 };
enum class RectEdge { Left, Right, Top, Bottom };

class RectTransform : public Transform {
public:
    glm::vec2 anchorMin() const { return anchorMin_; }
    glm::vec2 anchorMax() const { return anchorMax_; }
    glm::vec2 pivot() const { return pivot_; }
    glm::vec2 sizeDelta() const { return sizeDelta_; }
    glm::vec2 anchoredPosition() const;
    glm::vec3 anchoredPosition3D() const;
    // Lower-left corner relative to the lower-left anchor, upper-right
    // corner relative to the upper-right anchor.
    glm::vec2 offsetMin() const;
    glm::vec2 offsetMax() const;

    void SetAnchorMin(glm::vec2 v);
    void SetAnchorMax(glm::vec2 v);
    void SetAnchors(glm::vec2 min, glm::vec2 max);
    // Moving the pivot keeps the anchored position (the rect moves).
    void SetPivot(glm::vec2 v);
    void SetSizeDelta(glm::vec2 v);
    void SetAnchoredPosition(glm::vec2 v);
    void SetAnchoredPosition3D(glm::vec3 v);
    void SetOffsetMin(glm::vec2 v);
    void SetOffsetMax(glm::vec2 v);

    // The rectangle in local space (its origin is the pivot).
    Rect rect() const;
    // Corners in local / world space: bottom-left, top-left, top-right, bottom-right.
    std::array<glm::vec3, 4> GetLocalCorners() const;
    std::array<glm::vec3, 4> GetWorldCorners() const;

    // Sets the size along an axis, keeping anchors and the pivot's place.
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);
    // Anchors the edge to the parent's edge at a distance, with a size.
    void SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size);
    // Anchors the edge to the parent's edge at a distance, keeping the size.
    void SetInsetFromParentEdge(RectEdge edge, float inset);

    // The parent's rectangle transform, or none.
    RectTransform* parentRectTransform() const;
    // Re-derives localPosition of this element and every rectangle below it
    // (needed after the parent changed size by other means than its setters).
    void ForceUpdateRectTransforms();

private:
    glm::vec2 AnchorReference() const;
    void Adopt() const;
    void ApplySelf();
    void ApplyTree();

    glm::vec2 anchorMin_{0.5f}, anchorMax_{0.5f}, pivot_{0.5f}, sizeDelta_{100.0f};
    // Truth of the position and what localPosition was derived from.
    mutable glm::vec2 anchoredPosition_{0.0f};
    mutable glm::vec2 syncedLocal_{0.0f};
    mutable glm::vec2 syncedRef_{0.0f};
    mutable const Transform* syncedParent_ = nullptr;  // identity only, never read through
};

}  // namespace engine
