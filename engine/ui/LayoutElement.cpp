/*
 * Works out one size for an object by asking its live components that implement ILayoutElement.
 * The three size getters share Property and differ in the value they ask for; the preferred size
 * also looks up the minimum. Layout groups use these to size the children they control, and
 * IgnoresLayout to leave children out.
 */
#include "engine/ui/LayoutElement.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

float Property(const RectTransform* rect, const std::function<float(const ILayoutElement&)>& get, float fallback) {
    if (!rect || !rect->gameObject()) return fallback;
    float value = fallback;
    // The lowest int, so the first opinion of ordinary priority replaces the fallback.
    int best = INT_MIN;
    for (auto& c : rect->gameObject()->components()) {
        if (c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
        auto* e = dynamic_cast<const ILayoutElement*>(c.get());
        if (!e) continue;
        // An element that opts its object out of layout gives no sizes either.
        if (auto* le = dynamic_cast<const LayoutElement*>(e); le && le->ignoreLayout) continue;
        const int p = e->layoutPriority();
        if (p < best) continue;
        const float v = get(*e);
        // Skipped before best is raised, so a high priority without an opinion does not hide a
        // lower one. With priority 0 saying 50 and priority 1 saying -1, the result is 50.
        if (v < 0) continue;
        if (p > best) {
            value = v;
            best = p;
        } else if (v > value) {
            // At equal priority the larger value wins, whatever the component order.
            value = v;
        }
    }
    return value;
}

}  // namespace

float LayoutUtility::GetMinSize(const RectTransform* rect, int axis) {
    return axis == 0 ? Property(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0)
                     : Property(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis) {
    const float pref = axis == 0 ? Property(rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0)
                                 : Property(rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0);
    // A minimum of 80 with a preferred size of 50 gives 80.
    return std::max(GetMinSize(rect, axis), pref);
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis) {
    return axis == 0 ? Property(rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0)
                     : Property(rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

bool LayoutUtility::IgnoresLayout(const RectTransform* rect) {
    // Without an object there is nothing to place, so it counts as ignored.
    if (!rect || !rect->gameObject()) return true;
    for (auto* le : rect->gameObject()->GetComponents<LayoutElement>())
        if (le->isActiveAndEnabled() && le->ignoreLayout) return true;
    return false;
}

}  // namespace engine
