/*
 * Computes each rectangle from its parent's, and turns anchors, pivot and anchored position into
 * localPosition. Sizes are read up the parent chain on demand, while position changes are pushed
 * down through the children. Setters follow one order: Adopt takes in outside writes to
 * localPosition, then the field changes, then ApplySelf or ApplyTree derives localPosition again.
 * Skipping Adopt would let that last step overwrite an outside move.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"

namespace engine {

RectTransform* RectTransform::parentRectTransform() const { return dynamic_cast<RectTransform*>(parent()); }

// Recurses up the parents and caches nothing. A parent 200 wide with anchors 0 and 1 and a size
// delta of -20 gives 180, and a pivot of 0.5 puts xMin at -90. Without a parent rectangle the size
// is the size delta alone.
Rect RectTransform::rect() const {
    glm::vec2 parentSize{0.0f};
    if (auto* p = parentRectTransform()) parentSize = p->rect().size();
    const glm::vec2 size = parentSize * (anchorMax_ - anchorMin_) + sizeDelta_;
    const glm::vec2 mn = -pivot_ * size;
    return {mn.x, mn.y, size.x, size.y};
}

glm::vec2 RectTransform::AnchorReference() const {
    Rect pr;
    if (auto* p = parentRectTransform()) pr = p->rect();
    const glm::vec2 amin = pr.min() + anchorMin_ * pr.size();
    const glm::vec2 amax = pr.min() + anchorMax_ * pr.size();
    // The pivot picks the point between the anchors. In a parent from -100 to 100, anchors 0.25
    // and 0.75 lie at -50 and 50, so a pivot of 0.5 gives 0.
    return amin + (amax - amin) * pivot_;
}

// Const because getters call it too; it writes only the mutable sync fields. The exact float
// comparison works because syncedLocal_ holds a copy of the last localPosition seen or written.
void RectTransform::Adopt() const {
    const glm::vec2 local{localPosition.x, localPosition.y};
    if (local != syncedLocal_) {
        // Someone moved the transform itself: keep that place. After a
        // re-parent, the place is relative to the new parent's rect.
        const glm::vec2 ref = parent() != syncedParent_ ? AnchorReference() : syncedRef_;
        anchoredPosition_ = local - ref;
        syncedLocal_ = local;
    }
}

void RectTransform::ApplySelf() {
    Adopt();
    const glm::vec2 ref = AnchorReference();
    localPosition.x = ref.x + anchoredPosition_.x;
    localPosition.y = ref.y + anchoredPosition_.y;
    syncedLocal_ = {localPosition.x, localPosition.y};
    syncedRef_ = ref;
    syncedParent_ = parent();
}

// Parents go first because each child's reference depends on this rectangle. The walk does not
// pass through a child with a plain transform.
void RectTransform::ApplyTree() {
    ApplySelf();
    auto* go = gameObject();
    if (!go) return;
    for (auto* ch : go->children())
        if (auto* rt = dynamic_cast<RectTransform*>(ch->transform())) rt->ApplyTree();
}

void RectTransform::ForceUpdateRectTransforms() { ApplyTree(); }

glm::vec2 RectTransform::anchoredPosition() const {
    Adopt();
    return anchoredPosition_;
}

glm::vec3 RectTransform::anchoredPosition3D() const {
    auto p = anchoredPosition();
    return {p.x, p.y, localPosition.z};
}

glm::vec2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }
glm::vec2 RectTransform::offsetMax() const { return anchoredPosition() + sizeDelta_ * (glm::vec2(1.0f) - pivot_); }

void RectTransform::SetAnchorMin(glm::vec2 v) {
    if (v == anchorMin_) return;
    Adopt();
    anchorMin_ = v;
    ApplyTree();
}

void RectTransform::SetAnchorMax(glm::vec2 v) {
    if (v == anchorMax_) return;
    Adopt();
    anchorMax_ = v;
    ApplyTree();
}

void RectTransform::SetAnchors(glm::vec2 mn, glm::vec2 mx) {
    if (mn == anchorMin_ && mx == anchorMax_) return;
    Adopt();
    anchorMin_ = mn;
    anchorMax_ = mx;
    ApplyTree();
}

void RectTransform::SetPivot(glm::vec2 v) {
    if (v == pivot_) return;
    Adopt();
    pivot_ = v;
    ApplyTree();
}

void RectTransform::SetSizeDelta(glm::vec2 v) {
    if (v == sizeDelta_) return;
    Adopt();
    sizeDelta_ = v;
    ApplyTree();
}

void RectTransform::SetAnchoredPosition(glm::vec2 v) {
    Adopt();
    // After a re-parent the same value must still be applied, as the reference point may differ.
    if (v == anchoredPosition_ && syncedParent_ == parent()) return;
    anchoredPosition_ = v;
    // The size is unchanged and children are placed relative to this transform, so they need no
    // update.
    ApplySelf();
}

void RectTransform::SetAnchoredPosition3D(glm::vec3 v) {
    localPosition.z = v.z;
    SetAnchoredPosition({v.x, v.y});
}

// Moves the lower-left corner and keeps the upper-right one. With size delta 100, pivot 0.5 and
// offsets -50 and 50, a new minimum of -30 gives size delta 80 and anchored position 10, so the
// maximum stays 50.
void RectTransform::SetOffsetMin(glm::vec2 v) {
    const glm::vec2 offset = v - offsetMin();
    Adopt();
    sizeDelta_ -= offset;
    anchoredPosition_ += offset * (glm::vec2(1.0f) - pivot_);
    ApplyTree();
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
    const glm::vec2 offset = v - offsetMax();
    Adopt();
    sizeDelta_ += offset;
    anchoredPosition_ += offset * pivot_;
    ApplyTree();
}

std::array<glm::vec3, 4> RectTransform::GetLocalCorners() const {
    const Rect r = rect();
    return {glm::vec3(r.xMin(), r.yMin(), 0), glm::vec3(r.xMin(), r.yMax(), 0), glm::vec3(r.xMax(), r.yMax(), 0),
            glm::vec3(r.xMax(), r.yMin(), 0)};
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const {
    auto c = GetLocalCorners();
    const glm::mat4 m = localToWorldMatrix();
    for (auto& p : c) p = glm::vec3(m * glm::vec4(p, 1.0f));
    return c;
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
    const int i = static_cast<int>(axis);
    glm::vec2 parentSize{0.0f};
    if (auto* p = parentRectTransform()) parentSize = p->rect().size();
    glm::vec2 sd = sizeDelta_;
    // Solves the size formula of rect() for the size delta: size 150 in a parent of 200 with an
    // anchor span of 0.5 needs 50.
    sd[i] = size - parentSize[i] * (anchorMax_[i] - anchorMin_[i]);
    SetSizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size) {
    const int axis = (edge == RectEdge::Top || edge == RectEdge::Bottom) ? 1 : 0;
    const bool end = edge == RectEdge::Top || edge == RectEdge::Right;
    const float a = end ? 1.0f : 0.0f;
    Adopt();
    anchorMin_[axis] = a;
    anchorMax_[axis] = a;
    sizeDelta_[axis] = size;
    // Measured from the edge to the pivot. For the right edge, inset 10, size 50 and pivot 0.5
    // give -35, which leaves the element's own right side at -10.
    anchoredPosition_[axis] = end ? -inset - size * (1.0f - pivot_[axis]) : inset + size * pivot_[axis];
    ApplyTree();
}

void RectTransform::SetInsetFromParentEdge(RectEdge edge, float inset) {
    const int axis = (edge == RectEdge::Top || edge == RectEdge::Bottom) ? 1 : 0;
    SetInsetAndSizeFromParentEdge(edge, inset, sizeDelta_[axis]);
}

}  // namespace engine
