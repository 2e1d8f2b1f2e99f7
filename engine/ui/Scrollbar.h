/*
 * Keeps position and size private so that changes pass through setters that clamp them and move
 * the handle. The direction and the handle reference are plain fields, whose changes show at the
 * next UpdateVisuals.
 */
#pragma once
// A handle sliding in its parent: value 0..1 places it, size 0..1 is its
// share of the track. Dragging the handle sets the value.
#include <glm/vec2.hpp>

#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class RectTransform;

class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler, public IInitializePotentialDragHandler {
public:
    std::string_view typeName() const override { return "Scrollbar"; }

    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    // Its parent serves as the track; without one the handle is neither placed nor dragged.
    Ref<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;
    int numberOfSteps = 0;  // 0 or 1: continuous
    UIEvent<float> onValueChanged;

    float value() const;
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float size() const { return size_; }
    void SetSize(float s);
    void UpdateVisuals();

    void OnEnable() override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override;

private:
    // Index into a glm::vec2: 0 is x, 1 is y.
    int axis() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1; }
    bool reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
    void Set(float v, bool notify);

    // value_ is held unsnapped within 0..1; value() applies the steps.
    float value_ = 0.0f, size_ = 0.2f;
    // Grip point relative to the handle's centre, set when a drag begins.
    glm::vec2 offset_{0.0f};
};

}  // namespace engine
