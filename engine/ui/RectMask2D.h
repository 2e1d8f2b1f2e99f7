#pragma once
// Clips everything below it to its rectangle, for drawing and for hits.
// Mask does the same with its graphic's rectangle and can hide that graphic.
#include "engine/ui/CanvasRaycastFilter.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class RectMask2D : public UIBehaviour, public ICanvasRaycastFilter {
public:
    std::string_view typeName() const override { return "RectMask2D"; }
    void Awake() override;
    bool IsRaycastLocationValid(glm::vec2 screenPoint, const Camera* eventCamera) override;
};

class Mask : public UIBehaviour, public ICanvasRaycastFilter {
public:
    std::string_view typeName() const override { return "Mask"; }
    bool showMaskGraphic = true;
    void Awake() override;
    bool IsRaycastLocationValid(glm::vec2 screenPoint, const Camera* eventCamera) override;
};

}  // namespace engine
