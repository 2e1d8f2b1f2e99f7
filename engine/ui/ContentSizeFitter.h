#pragma once
// Sizes its own rectangle to the minimum or preferred size of what is on
// it (a text, an image, a layout group), per axis.
#include "engine/ui/LayoutElement.h"

namespace engine {

class ContentSizeFitter : public UIBehaviour, public ILayoutController {
public:
    std::string_view typeName() const override { return "ContentSizeFitter"; }
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void Awake() override;
    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }

private:
    void Fit(int axis);
};

}  // namespace engine
