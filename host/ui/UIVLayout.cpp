/*
 * Stacks active children downwards and fits the object's height to them. Layout does the work,
 * either at once through UpdateLayout or each frame while _reqUpdateCount is above zero. It also
 * renames the children by index, and DestoryItem relies on those names to find its target.
 */
#include "host/ui/UIVLayout.h"

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

// Requests are counted, so with two callers on, layout continues until both are off; a surplus off
// is ignored.
void UIVLayout::SetIsUpdateLayout(bool on) {
    if (on) ++_reqUpdateCount;
    else if (_reqUpdateCount > 0) --_reqUpdateCount;
}

void UIVLayout::UpdateLayout() {
    ++_reqUpdateCount;
    Layout();
    --_reqUpdateCount;
}

void UIVLayout::Update() {
    if (_reqUpdateCount > 0) Layout();
}

void UIVLayout::Layout() {
    auto* self = dynamic_cast<engine::RectTransform*>(transform());
    if (!self) return;
    const float W = self->sizeDelta().x;
    float y = TopMargin;
    int k = 0;
    const std::vector<engine::GameObject*> children = gameObject()->children();
    for (size_t i = 0; i < children.size(); ++i) {
        engine::GameObject* child = children[i];
        // Inactive children are numbered too, so a name is the index among all children and not
        // the place in the visible stack.
        child->SetName(std::to_string(i));
        if (!child->activeSelf()) continue;
        auto* rt = dynamic_cast<engine::RectTransform*>(child->transform());
        if (!rt) continue;
        // Spacing goes between placed children only, so hidden ones leave no gap.
        if (k > 0) y += Spacing;
        const float h = rt->sizeDelta().y * rt->localScale.y;
        const float px = rt->pivot().x;
        float x;
        // Only a pivot x of exactly 0 or 1 means left or right; other values are rewritten to the
        // centre. Pivot y becomes 1 in each case, so the offset below measures from the top edge.
        if (px == 0.0f) {
            rt->SetAnchors({0, 1}, {0, 1});
            rt->SetPivot({0, 1});
            x = LeftMargin;
        } else if (px == 1.0f) {
            rt->SetAnchors({1, 1}, {1, 1});
            rt->SetPivot({1, 1});
            x = -RightMargin;
        } else {
            // Centred: the anchor is already the middle of the width, so
            // the offset is 0 (half the width again would put the child's
            // centre on the right edge).
            rt->SetAnchors({0.5f, 1}, {0.5f, 1});
            rt->SetPivot({0.5f, 1});
            x = 0.0f;
        }
        rt->SetAnchoredPosition({x, -y});
        ++k;
        y += h;
    }
    // With margins of 10, spacing 5 and heights 30 and 20, the children sit at -10 and -45 and the
    // height becomes 75. The width is kept.
    self->SetSizeDelta({W, y + BottomMargin});
}

void UIVLayout::DestoryItem(uint32_t id) {
    // The id is a child's index at the last layout. Children already waiting to be destroyed are
    // skipped.
    const std::string name = std::to_string(id);
    for (engine::GameObject* child : gameObject()->children())
        if (child->name() == name && !child->IsDestroyPending()) {
            child->world()->Destroy(child);
            return;
        }
}
