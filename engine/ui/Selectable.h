#pragma once
// Base of the widgets the user presses: tracks whether the pointer is over
// it, pressing it, and whether it is selected or disabled (its own flag or
// a canvas group above it), and shows the state on its target graphic by
// colour tint or sprite swap.
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/render/Color.h"
#include "engine/render/Sprite.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class Graphic;
class Image;

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1};
    Color pressedColor{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1};
    Color selectedColor{245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1};
    Color disabledColor{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f};
    float colorMultiplier = 1.0f;
    float fadeDuration = 0.1f;
};

struct SpriteState {
    std::shared_ptr<Sprite> highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
};

struct AnimationTriggers {
    std::string normalTrigger = "Normal", highlightedTrigger = "Highlighted", pressedTrigger = "Pressed",
                selectedTrigger = "Selected", disabledTrigger = "Disabled";
};

class Selectable : public UIBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    std::string_view typeName() const override { return "Selectable"; }

    enum class Transition { None, ColorTint, SpriteSwap, Animation };
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    SpriteState spriteState;
    AnimationTriggers animationTriggers;
    Ref<Graphic> targetGraphic;  // defaults to a graphic on the same object

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    // Own flag and every canvas group above.
    bool IsInteractable() const;
    Image* image() const;
    SelectionState currentSelectionState() const { return state_; }
    bool IsPressed() const;
    bool IsHighlighted() const;
    // Makes this the event system's selected object.
    void Select();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerEnter(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;
    void OnSelect(BaseEventData& data) override;
    void OnDeselect(BaseEventData& data) override;

protected:
    // Shows a state; widgets may add to it (animation triggers, ...).
    virtual void DoStateTransition(SelectionState state, bool instant);
    void EvaluateAndTransition(bool instant = false);
    SelectionState ComputeState() const;
    void ResolveTarget();

    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool hasSelection_ = false;

private:
    bool interactable_ = true;
    SelectionState state_ = SelectionState::Normal;
    bool shown_ = false;
};

}  // namespace engine
