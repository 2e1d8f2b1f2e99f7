/*
 * Keeps a number within limits and maps it to and from a 0..1 fraction along the slider's axis.
 * Both setters lead to Set, which clamps, refreshes the fill and handle, and then raises the
 * event. Pointer presses and drags go through UpdateDrag, which turns the pointer position into a
 * fraction and hands it to SetNormalizedValue.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/EventData.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

float Slider::Clamp(float v) const {
    // Sorted because std::clamp needs low <= high, while minValue may exceed maxValue.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

// Rounded again because wholeNumbers can be switched on after value_ was stored.
float Slider::value() const { return wholeNumbers ? std::round(value_) : value_; }

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A descending one works: from 10 to 0, a value of 2.5
    // gives -7.5 / -10 = 0.75.
    if (std::fabs(maxValue - minValue) < 1e-6f) return 0.0f;
    return std::clamp((value() - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float v) { SetValue(minValue + (maxValue - minValue) * std::clamp(v, 0.0f, 1.0f)); }

void Slider::Set(float v, bool notify) {
    const float c = Clamp(v);
    if (c == value_) {
        // Refreshed even without a change, since the limits or the rectangles may differ from last
        // time.
        UpdateVisuals();
        return;
    }
    value_ = c;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(c);
}

void Slider::UpdateVisuals() {
    const float n = normalizedValue();
    const int a = axis();
    if (auto* fill = fillRect.get(); fill && fill->parentRectTransform()) {
        glm::vec2 mn{0, 0}, mx{1, 1};
        auto* img = fill->gameObject()->GetComponent<Image>();
        // A filled image keeps its full rectangle and shows the fraction through its fill amount;
        // other fills are stretched by their anchors.
        if (img && img->type == Image::Type::Filled) {
            img->SetFillAmount(n);
        } else if (reversed()) {
            mn[a] = 1 - n;
        } else {
            mx[a] = n;
        }
        fill->SetAnchors(mn, mx);
    }
    if (auto* handle = handleRect.get(); handle && handle->parentRectTransform()) {
        glm::vec2 mn{0, 0}, mx{1, 1};
        // Both anchors meet at one point on the axis: a fraction of 0.3 puts a reversed handle at
        // 0.7, where its fill, spanning 0.7 to 1, begins.
        mn[a] = mx[a] = reversed() ? 1 - n : n;
        handle->SetAnchors(mn, mx);
    }
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Fits the stored value to the current limits without raising an event.
    Set(value_, false);
}

bool Slider::MayDrag(const PointerEventData& data) const {
    return IsActive() && IsInteractable() && data.button == InputButton::Left;
}

void Slider::OnPointerDown(PointerEventData& data) {
    if (!MayDrag(data)) return;
    Selectable::OnPointerDown(data);
    offset_ = {0, 0};
    auto* handle = handleRect.get();
    const glm::vec2 at = data.pointerPressRaycast.screenPosition;
    if (handle && handle->parentRectTransform() &&
        RectTransformUtility::RectangleContainsScreenPoint(handle, at, data.enterEventCamera())) {
        // Grabbing the handle keeps it where it was grabbed.
        glm::vec2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, at, data.pressEventCamera(), local))
            offset_ = local;
    } else {
        // A press off the handle moves the value to the pointer at once.
        UpdateDrag(data, data.pressEventCamera());
    }
}

void Slider::OnDrag(PointerEventData& data) {
    if (!MayDrag(data)) return;
    UpdateDrag(data, data.pressEventCamera());
}

void Slider::OnInitializePotentialDrag(PointerEventData& data) { data.useDragThreshold = false; }

void Slider::UpdateDrag(const PointerEventData& data, const Camera* cam) {
    RectTransform* area = nullptr;
    if (auto* h = handleRect.get()) area = h->parentRectTransform();
    if (!area)
        if (auto* f = fillRect.get()) area = f->parentRectTransform();
    if (!area) return;
    const Rect r = area->rect();
    const int a = axis();
    if (r.size()[a] <= 0) return;
    glm::vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, data.position, cam, local)) return;
    local -= r.position();
    // On a 200 unit area, a pointer 110 from the edge with a grip offset of 10 gives 100 / 200 =
    // 0.5.
    const float v = std::clamp((local - offset_)[a] / r.size()[a], 0.0f, 1.0f);
    SetNormalizedValue(reversed() ? 1 - v : v);
}

}  // namespace engine
