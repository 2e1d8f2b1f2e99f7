/*
 * Measures the object's content through LayoutUtility and writes the result to its own rectangle,
 * one axis at a time.
 */
#include "engine/ui/ContentSizeFitter.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void ContentSizeFitter::Awake() { gameObject()->ReplaceTransform<RectTransform>(); }

void ContentSizeFitter::Fit(int axis) {
    const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    if (mode == FitMode::Unconstrained) return;
    // Awake installs the RectTransform this needs; with any other transform nothing is fitted.
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis) : LayoutUtility::GetPreferredSize(rt, axis);
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectAxis::Horizontal : RectAxis::Vertical, size);
}

}  // namespace engine
