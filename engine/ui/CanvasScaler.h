#pragma once
// Sets the scale factor of the root canvas on its object: a constant
// pixel size, or scaled with the screen against a reference resolution,
// matching its width, its height or a blend of the two.
#include <glm/vec2.hpp>

#include "engine/ui/UIBehaviour.h"

namespace engine {

class CanvasScaler : public UIBehaviour {
public:
    std::string_view typeName() const override { return "CanvasScaler"; }

    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;                 // constant pixel size
    glm::vec2 referenceResolution{800, 600};  // scale with screen size
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.0f;          // 0 = width, 1 = height
    float referencePixelsPerUnit = 100.0f;

    // The factor for a screen of this size.
    float ComputeScale(glm::vec2 screenSize) const;
};

}  // namespace engine
