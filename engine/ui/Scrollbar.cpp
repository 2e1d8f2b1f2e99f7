/*
 * Turns a stored position and a handle size into anchors for the handle, and pointer drags back
 * into a position. Set and SetSize clamp their input and end in UpdateVisuals, which places the
 * handle. OnBeginDrag records where the handle was gripped, and OnDrag subtracts that grip before
 * it calls SetValue.
 */
#include "engine/ui/Scrollbar.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/EventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

// Snaps on reading, so value_ keeps the raw position: with 5 steps, 0.6 becomes round(2.4) / 4 =
// 0.5.
float Scrollbar::value() const {
    if (numberOfSteps > 1) return std::round(value_ * (numberOfSteps - 1)) / (numberOfSteps - 1);
    return value_;
}

void Scrollbar::Set(float v, bool notify) {
    v = std::clamp(v, 0.0f, 1.0f);
    // Compared after snapping, so movement within one step raises no event.
    const float before = value();
    value_ = v;
    UpdateVisuals();
    if (notify && value() != before) onValueChanged.Invoke(value());
}

void Scrollbar::SetSize(float s) {
    size_ = std::clamp(s, 0.0f, 1.0f);
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    auto* handle = handleRect.get();
    if (!handle || !handle->parentRectTransform()) return;
    const int a = axis();
    glm::vec2 mn{0, 0}, mx{1, 1};
    // With value 0.25 and size 0.2 the handle spans 0.2 to 0.4 of its parent, or 0.6 to 0.8 when
    // reversed.
    const float movement = value() * (1 - size_);
    if (reversed()) {
        mn[a] = 1 - movement - size_;
        mx[a] = 1 - movement;
    } else {
        mn[a] = movement;
        mx[a] = movement + size_;
    }
    handle->SetAnchors(mn, mx);
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& data) { data.useDragThreshold = false; }

void Scrollbar::OnBeginDrag(PointerEventData& data) {
    if (data.button != InputButton::Left || !IsActive() || !IsInteractable()) return;
    // Stays zero for a press outside the handle, which then centres on the pointer.
    offset_ = {0, 0};
    auto* handle = handleRect.get();
    glm::vec2 local;
    if (handle && RectTransformUtility::RectangleContainsScreenPoint(handle, data.pointerPressRaycast.screenPosition, data.enterEventCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, data.pointerPressRaycast.screenPosition, data.pressEventCamera(), local))
        offset_ = local - handle->rect().center();
}

void Scrollbar::OnDrag(PointerEventData& data) {
    if (data.button != InputButton::Left || !IsActive() || !IsInteractable()) return;
    auto* handle = handleRect.get();
    RectTransform* track = handle ? handle->parentRectTransform() : nullptr;
    if (!track) return;
    glm::vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(track, data.position, data.pressEventCamera(), local)) return;
    const Rect tr = track->rect();
    const glm::vec2 centre = local - offset_ - tr.position();
    const glm::vec2 corner = centre - (handle->rect().size() - handle->sizeDelta()) * 0.5f;
    const int a = axis();
    // The handle's travel: a 200 unit track with size 0.2 leaves 160, so a corner at 40 gives
    // 0.25. At size 1 there is nothing left to divide by.
    const float remaining = tr.size()[a] * (1 - size_);
    if (remaining <= 0) return;
    const float v = std::clamp(corner[a] / remaining, 0.0f, 1.0f);
    SetValue(reversed() ? 1 - v : v);
}

}  // namespace engine
