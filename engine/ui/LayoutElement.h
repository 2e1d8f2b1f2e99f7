#pragma once
// Layout sizes. An element reports minimum, preferred and flexible sizes
// per axis (negative: no opinion); a controller sets sizes and positions.
// Of the elements on one object, the highest layout priority with an
// opinion wins each value.
#include "engine/ui/UIBehaviour.h"

namespace engine {

class RectTransform;

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    // Called bottom-up before the sizes of an axis are read.
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float minWidth() const { return -1; }
    virtual float preferredWidth() const { return -1; }
    virtual float flexibleWidth() const { return -1; }
    virtual float minHeight() const { return -1; }
    virtual float preferredHeight() const { return -1; }
    virtual float flexibleHeight() const { return -1; }
    virtual int layoutPriority() const { return 0; }
};

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    // Called top-down, horizontal for the whole tree before vertical.
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

// Overrides what an object's other elements report, or takes it out of
// its parent's layout.
class LayoutElement : public UIBehaviour, public ILayoutElement {
public:
    std::string_view typeName() const override { return "LayoutElement"; }
    bool ignoreLayout = false;
    float minWidthValue = -1, minHeightValue = -1;
    float preferredWidthValue = -1, preferredHeightValue = -1;
    float flexibleWidthValue = -1, flexibleHeightValue = -1;
    int priority = 1;

    float minWidth() const override { return minWidthValue; }
    float preferredWidth() const override { return preferredWidthValue; }
    float flexibleWidth() const override { return flexibleWidthValue; }
    float minHeight() const override { return minHeightValue; }
    float preferredHeight() const override { return preferredHeightValue; }
    float flexibleHeight() const override { return flexibleHeightValue; }
    int layoutPriority() const override { return priority; }
};

class LayoutUtility {
public:
    // axis 0 = horizontal, 1 = vertical. Preferred is at least the minimum;
    // flexible defaults to 0, the others to 0.
    static float GetMinSize(const RectTransform* rect, int axis);
    static float GetPreferredSize(const RectTransform* rect, int axis);
    static float GetFlexibleSize(const RectTransform* rect, int axis);
    // Whether a child takes part in its parent's layout.
    static bool IgnoresLayout(const RectTransform* rect);
};

}  // namespace engine
