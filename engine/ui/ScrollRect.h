#pragma once
// Scrolls a content rectangle inside a viewport by dragging and the wheel.
// After a drag the content keeps moving with its velocity, slowing by
// decelerationRate per second (inertia); content pulled past the edges
// springs back over about `elasticity` seconds (elastic), stops at them
// (clamped) or stays (unrestricted). Motion is stepped on the engine's
// unscaled clock in LateUpdate. Normalised positions run from 0 (left,
// bottom) to 1 (right, top).
#include <glm/vec2.hpp>

#include "engine/core/Ref.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class RectTransform;
class Scrollbar;

class ScrollRect : public UIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    std::string_view typeName() const override { return "ScrollRect"; }

    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // none: this object's rectangle
    bool horizontal = true, vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1.0f;
    UIEvent<glm::vec2> onValueChanged;

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

    glm::vec2 velocity() const { return velocity_; }
    void SetVelocity(glm::vec2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {0, 0}; }
    bool dragging() const { return dragging_; }

    glm::vec2 normalizedPosition();
    void SetNormalizedPosition(glm::vec2 v);
    float horizontalNormalizedPosition();
    float verticalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float v) { SetAxis(v, 0); }
    void SetVerticalNormalizedPosition(float v) { SetAxis(v, 1); }

    Scrollbar* horizontalScrollbar() const;
    Scrollbar* verticalScrollbar() const;
    void SetHorizontalScrollbar(Scrollbar* bar);
    void SetVerticalScrollbar(Scrollbar* bar);

    RectTransform* viewRect() const;

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

    // Distance rubber-banding gives for a pull of overStretching over a view.
    static float RubberDelta(float overStretching, float viewSize);

private:
    struct Bounds {
        glm::vec2 min{0}, max{0};
        glm::vec2 size() const { return max - min; }
        bool operator==(const Bounds&) const = default;
    };
    void EnsureLayout();
    void UpdateBounds();
    glm::vec2 CalculateOffset(glm::vec2 delta) const;
    void SetContentAnchoredPosition(glm::vec2 p);
    void SetAxis(float value, int axis);
    float NormalizedAxis(int axis);
    void UpdateScrollbars(glm::vec2 offset);
    void BindScrollbar(Scrollbar* bar, int axis);

    Bounds contentBounds_, viewBounds_, prevContentBounds_, prevViewBounds_;
    glm::vec2 velocity_{0.0f};
    glm::vec2 prevPosition_{0.0f};
    glm::vec2 pointerStart_{0.0f}, contentStart_{0.0f};
    bool dragging_ = false, scrolling_ = false, hasPrev_ = false;
    Ref<Scrollbar> bars_[2];
    int barListener_[2] = {0, 0};
};

}  // namespace engine
