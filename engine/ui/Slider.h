#pragma once
// A value between minValue and maxValue, shown by stretching a fill
// rectangle and placing a handle inside their parents; pressing or dragging
// sets the value from the pointer.
#include <glm/vec2.hpp>

#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Camera;
class RectTransform;

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    std::string_view typeName() const override { return "Slider"; }

    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;
    float minValue = 0.0f, maxValue = 1.0f;
    bool wholeNumbers = false;
    UIEvent<float> onValueChanged;

    float value() const;
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    void SetNormalizedValue(float v);
    // Re-applies the value to the fill and handle (after changing them).
    void UpdateVisuals();

    void OnEnable() override;
    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override;

private:
    int axis() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1; }
    bool reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
    float Clamp(float v) const;
    void Set(float v, bool notify);
    bool MayDrag(const PointerEventData& data) const;
    void UpdateDrag(const PointerEventData& data, const Camera* cam);

    float value_ = 0.0f;
    glm::vec2 offset_{0.0f};
};

}  // namespace engine
