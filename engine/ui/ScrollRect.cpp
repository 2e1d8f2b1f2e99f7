/*
 * Scrolls by changing the content's anchored position, with all measuring done in the viewport's
 * local space. UpdateBounds caches both rectangles there, CalculateOffset tells how far the
 * content must move to close a gap at an edge, and SetContentAnchoredPosition writes the result.
 * Drag and wheel events move the content at once; LateUpdate measures velocity during a drag,
 * applies inertia or the spring afterwards, and reports changes to scrollbars and listeners. The
 * cached bounds must be refreshed after any move or layout change, before an offset is computed.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/EventData.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Scrollbar.h"

namespace engine {
namespace {

// A critically damped spring towards target, as games use for smoothing.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x). For a non-negative dt it stays between 0 and 1, so a long frame cannot
    // make the spring blow up.
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * k;
    float out = target + (change + temp) * k;
    // True when the step has reached or passed the target from either side. Landing on it with
    // zero velocity prevents oscillation.
    if ((target - current > 0.0f) == (out > target)) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0.0f;
    }
    return out;
}

}  // namespace

// The result keeps the sign of the pull and approaches viewSize however long the pull gets. A pull
// of 100 over a view of 200 gives about 43.
float ScrollRect::RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1.0f - 1.0f / (std::fabs(over) * 0.55f / viewSize + 1.0f)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

// This is the rectangle viewRect falls back to when no viewport is set.
void ScrollRect::Awake() { gameObject()->ReplaceTransform<RectTransform>(); }

RectTransform* ScrollRect::viewRect() const {
    if (auto* v = viewport.get()) return v;
    return dynamic_cast<RectTransform*>(transform());
}

// Ends the drag and the coasting, so that enabling the object again does not resume old motion.
void ScrollRect::OnDisable() {
    dragging_ = scrolling_ = false;
    velocity_ = {0, 0};
}

void ScrollRect::EnsureLayout() {
    if (auto* c = content.get()) LayoutRebuilder::RebuildTree(c);
}

void ScrollRect::UpdateBounds() {
    RectTransform* view = viewRect();
    RectTransform* c = content.get();
    if (!view) return;
    const Rect vr = view->rect();
    viewBounds_ = {vr.min(), vr.max()};
    if (!c) {
        contentBounds_ = {};
        return;
    }
    glm::vec2 mn(std::numeric_limits<float>::max()), mx(std::numeric_limits<float>::lowest());
    const glm::mat4 toView = view->worldToLocalMatrix();
    // Going through world space takes the content's scale and rotation into account; the bounds
    // are the box around the transformed corners.
    for (auto& corner : c->GetWorldCorners()) {
        const glm::vec2 p = glm::vec2(toView * glm::vec4(corner, 1.0f));
        mn = glm::min(mn, p);
        mx = glm::max(mx, p);
    }
    // Content smaller than the view counts as the view's size, placed by
    // its pivot, so it rests where its pivot says.
    glm::vec2 size = mx - mn, centre = (mn + mx) * 0.5f;
    const glm::vec2 excess = viewBounds_.size() - size;
    const glm::vec2 pivot = c->pivot();
    for (int a = 0; a < 2; ++a)
        if (excess[a] > 0) {
            // For a view 200 high and content 100 high with pivot 1, the centre drops by 50 and
            // the size becomes 200, which leaves the top edge where it was.
            centre[a] -= excess[a] * (pivot[a] - 0.5f);
            size[a] = viewBounds_.size()[a];
        }
    contentBounds_ = {centre - size * 0.5f, centre + size * 0.5f};
}

// Returns the correction that closes any gap left after moving the content by delta, or zero on an
// axis that is off or has no gap.
glm::vec2 ScrollRect::CalculateOffset(glm::vec2 delta) const {
    glm::vec2 offset{0, 0};
    if (movementType == MovementType::Unrestricted) return offset;
    glm::vec2 mn = contentBounds_.min + delta, mx = contentBounds_.max + delta;
    if (horizontal) {
        // A negative minOffset is a gap at the low side: a view from 0 to 100 and content from 20
        // to 220 give -20. UpdateBounds makes content at least as large as the view, so both ends
        // cannot show a gap at once.
        const float minOffset = viewBounds_.min.x - mn.x, maxOffset = viewBounds_.max.x - mx.x;
        if (minOffset < -0.001f) offset.x = minOffset;
        else if (maxOffset > 0.001f) offset.x = maxOffset;
    }
    if (vertical) {
        const float minOffset = viewBounds_.min.y - mn.y, maxOffset = viewBounds_.max.y - mx.y;
        if (maxOffset > 0.001f) offset.y = maxOffset;
        else if (minOffset < -0.001f) offset.y = minOffset;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(glm::vec2 p) {
    RectTransform* c = content.get();
    if (!c) return;
    const glm::vec2 cur = c->anchoredPosition();
    // An axis that is switched off keeps its current place whatever the caller asked for.
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (p != cur) {
        c->SetAnchoredPosition(p);
        UpdateBounds();
    }
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    EnsureLayout();
    UpdateBounds();
    // Without a running engine dt is 0, which skips the motion but still reports changes below.
    const float dt = Engine::HasCurrent() ? static_cast<float>(Engine::Current().time().unscaledDeltaTime) : 0.0f;
    glm::vec2 offset = CalculateOffset({0, 0});
    // Seeds the position on the first frame; otherwise a drag in that frame would measure its
    // velocity from zero.
    if (!hasPrev_) {
        prevPosition_ = c->anchoredPosition();
        hasPrev_ = true;
    }
    if (dt > 0) {
        if (!dragging_ && (offset != glm::vec2(0) || velocity_ != glm::vec2(0))) {
            glm::vec2 pos = c->anchoredPosition();
            for (int a = 0; a < 2; ++a) {
                if (movementType == MovementType::Elastic && offset[a] != 0) {
                    float speed = velocity_[a];
                    // A frame with wheel input triples the spring's time, so the pull back is
                    // softer while scrolling.
                    const float smooth = scrolling_ ? elasticity * 3.0f : elasticity;
                    pos[a] = SmoothDamp(c->anchoredPosition()[a], c->anchoredPosition()[a] + offset[a], speed, smooth, dt);
                    if (std::fabs(speed) < 1) speed = 0;
                    velocity_[a] = speed;
                } else if (inertia) {
                    // Raising the rate to dt makes the slowdown independent of frame rate: at
                    // 0.135, a velocity of 1000 falls to 135 after one second. Speeds under 1 are
                    // cut to zero, since the decay alone would linger near it.
                    velocity_[a] *= std::pow(decelerationRate, dt);
                    if (std::fabs(velocity_[a]) < 1) velocity_[a] = 0;
                    pos[a] += velocity_[a] * dt;
                } else {
                    velocity_[a] = 0;
                }
            }
            if (movementType == MovementType::Clamped) {
                // Corrects the new position before it is written, so clamped content does not show
                // past an edge.
                offset = CalculateOffset(pos - c->anchoredPosition());
                pos += offset;
            }
            SetContentAnchoredPosition(pos);
        }
        if (dragging_ && inertia) {
            // prevPosition_ still holds the last reported place here, as it is updated only
            // further down.
            const glm::vec2 v = (c->anchoredPosition() - prevPosition_) / dt;
            // Blends towards the measured velocity, by 0.2 for a dt of 0.02, so one jerky frame
            // does not decide the throw. The cap at 1 prevents overshoot when dt exceeds 0.1.
            velocity_ = velocity_ + (v - velocity_) * std::min(1.0f, dt * 10.0f);
        }
    }
    if (viewBounds_ != prevViewBounds_ || contentBounds_ != prevContentBounds_ || c->anchoredPosition() != prevPosition_) {
        UpdateScrollbars(offset);
        onValueChanged.Invoke(normalizedPosition());
        prevPosition_ = c->anchoredPosition();
        prevViewBounds_ = viewBounds_;
        prevContentBounds_ = contentBounds_;
    }
    // Cleared at the end, so a wheel event affects the spring in one LateUpdate only.
    scrolling_ = false;
}

float ScrollRect::NormalizedAxis(int a) {
    UpdateBounds();
    const float hidden = contentBounds_.size()[a] - viewBounds_.size()[a];
    // With nothing hidden there is no range to divide by, so the answer is just one end or the
    // other.
    if (hidden <= 0.001f) return viewBounds_.min[a] > contentBounds_.min[a] ? 1.0f : 0.0f;
    // For a view from 0 to 100 and content from -50 to 250, 200 is hidden and the result is 50 /
    // 200 = 0.25.
    return (viewBounds_.min[a] - contentBounds_.min[a]) / hidden;
}

float ScrollRect::horizontalNormalizedPosition() { return NormalizedAxis(0); }
float ScrollRect::verticalNormalizedPosition() { return NormalizedAxis(1); }
glm::vec2 ScrollRect::normalizedPosition() { return {NormalizedAxis(0), NormalizedAxis(1)}; }

void ScrollRect::SetNormalizedPosition(glm::vec2 v) {
    SetAxis(v.x, 0);
    SetAxis(v.y, 1);
}

void ScrollRect::SetAxis(float value, int a) {
    RectTransform* c = content.get();
    if (!c) return;
    EnsureLayout();
    UpdateBounds();
    const float hidden = contentBounds_.size()[a] - viewBounds_.size()[a];
    // The inverse of NormalizedAxis: with 200 hidden and the view starting at 0, a value of 0.25
    // puts the content's low edge at -50.
    const float minPos = viewBounds_.min[a] - value * hidden;
    glm::vec2 p = c->anchoredPosition();
    const float target = p[a] + minPos - contentBounds_.min[a];
    // Differences too small to see are ignored, which also spares the velocity from being reset by
    // them.
    if (std::fabs(p[a] - target) > 0.01f) {
        p[a] = target;
        c->SetAnchoredPosition(p);
        velocity_[a] = 0;
        UpdateBounds();
    }
}

void ScrollRect::UpdateScrollbars(glm::vec2 offset) {
    for (int a = 0; a < 2; ++a) {
        Scrollbar* bar = bars_[a].get();
        if (!bar) continue;
        const float cs = contentBounds_.size()[a];
        // The bar shows the visible share and shrinks when content is pulled past an edge: a view
        // of 100 over content of 400 gives 0.25, or 0.2 with an offset of 20.
        bar->SetSize(cs > 0 ? std::clamp((viewBounds_.size()[a] - std::fabs(offset[a])) / cs, 0.0f, 1.0f) : 1.0f);
        // A notifying call would come back through the listener added in BindScrollbar to SetAxis,
        // which can zero the velocity in mid-motion.
        bar->SetValueWithoutNotify(NormalizedAxis(a));
    }
}

Scrollbar* ScrollRect::horizontalScrollbar() const { return bars_[0].get(); }
Scrollbar* ScrollRect::verticalScrollbar() const { return bars_[1].get(); }
void ScrollRect::SetHorizontalScrollbar(Scrollbar* bar) { BindScrollbar(bar, 0); }
void ScrollRect::SetVerticalScrollbar(Scrollbar* bar) { BindScrollbar(bar, 1); }

void ScrollRect::BindScrollbar(Scrollbar* bar, int a) {
    // The old bar must lose its listener first, or it would go on moving this content.
    if (auto* old = bars_[a].get()) old->onValueChanged.RemoveListener(barListener_[a]);
    bars_[a] = bar ? bar->RefAs<Scrollbar>() : Ref<Scrollbar>();
    barListener_[a] = 0;
    if (!bar) return;
    // The listener holds a Ref instead of this and tests it on each call, because the bar may
    // outlive the scroll view.
    Ref<ScrollRect> self = RefAs<ScrollRect>();
    barListener_[a] = bar->onValueChanged.AddListener([self, a](float v) {
        if (auto* s = self.get()) s->SetAxis(v, a);
    });
}

// Pressing on moving content stops it, even if no drag follows.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& data) {
    if (data.button != InputButton::Left) return;
    velocity_ = {0, 0};
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    if (data.button != InputButton::Left || !IsActive()) return;
    UpdateBounds();
    pointerStart_ = {0, 0};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), data.position, data.pressEventCamera(), pointerStart_);
    // OnDrag works from these two starting points instead of adding up steps, so rounding does not
    // accumulate and clamped or elastic content follows the pointer back.
    if (auto* c = content.get()) contentStart_ = c->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnEndDrag(PointerEventData& data) {
    if (data.button != InputButton::Left) return;
    dragging_ = false;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    if (!dragging_ || data.button != InputButton::Left || !IsActive()) return;
    RectTransform* c = content.get();
    if (!c) return;
    glm::vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), data.position, data.pressEventCamera(), local)) return;
    UpdateBounds();
    glm::vec2 pos = contentStart_ + (local - pointerStart_);
    const glm::vec2 offset = CalculateOffset(pos - c->anchoredPosition());
    // Puts the content exactly at the edge; the elastic case then gives back a damped part. Pulled
    // 100 past the low edge of a 200 wide view, it rests about 43 beyond that edge.
    pos += offset;
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0) pos.x -= RubberDelta(offset.x, viewBounds_.size().x);
        if (offset.y != 0) pos.y -= RubberDelta(offset.y, viewBounds_.size().y);
    }
    SetContentAnchoredPosition(pos);
}

void ScrollRect::OnScroll(PointerEventData& data) {
    if (!IsActive()) return;
    RectTransform* c = content.get();
    if (!c) return;
    EnsureLayout();
    UpdateBounds();
    glm::vec2 delta = data.scrollDelta;
    // A wheel turned away from the user shows what lies above: content moves down.
    delta.y *= -1;
    if (vertical && !horizontal) {
        // With one axis enabled, the stronger wheel component drives it, so a sideways wheel can
        // scroll a vertical list.
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    if (data.IsScrolling()) scrolling_ = true;
    glm::vec2 pos = c->anchoredPosition() + delta * scrollSensitivity;
    // Only clamped movement is trimmed here. Elastic content may overshoot and is brought back by
    // the spring in LateUpdate.
    if (movementType == MovementType::Clamped) pos += CalculateOffset(pos - c->anchoredPosition());
    SetContentAnchoredPosition(pos);
}

}  // namespace engine
