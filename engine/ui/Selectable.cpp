/*
 * Reduces pointer, selection and interactability flags to one visual state and shows it on a
 * graphic. The event handlers change a flag and call EvaluateAndTransition, which asks
 * ComputeState for the result and calls DoStateTransition when it differs from what is shown.
 * Update repeats the check, so a change that arrives without an event is still picked up.
 * OnDisable clears the flags and the look, and OnEnable starts again without a fade.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Selectable::Awake() {
    gameObject()->ReplaceTransform<RectTransform>();
    ResolveTarget();
}

// Fills only an empty reference, so an assigned graphic is kept. DoStateTransition calls it again,
// which catches a graphic added after Awake.
void Selectable::ResolveTarget() {
    if (!targetGraphic && gameObject())
        if (auto* g = gameObject()->GetComponent<Graphic>()) targetGraphic = g->RefAs<Graphic>();
}

void Selectable::SetInteractable(bool v) {
    if (interactable_ == v) return;
    // Set before the selection is cleared, so an evaluation triggered by the deselection already
    // finds this disabled.
    interactable_ = v;
    if (!v && EventSystem::current() && EventSystem::current()->currentSelectedGameObject() == gameObject())
        EventSystem::current()->SetSelectedGameObject(nullptr);
    EvaluateAndTransition();
}

bool Selectable::IsInteractable() const { return interactable_ && GroupsAllowInteraction(gameObject()); }

Image* Selectable::image() const { return dynamic_cast<Image*>(targetGraphic.get()); }

bool Selectable::IsPressed() const { return IsActive() && IsInteractable() && pointerDown_ && pointerInside_; }
bool Selectable::IsHighlighted() const { return IsActive() && IsInteractable() && pointerInside_ && !pointerDown_; }

void Selectable::Select() {
    auto* es = EventSystem::current();
    // The guard keeps a selection change from being started inside another one.
    if (es && !es->alreadySelecting()) es->SetSelectedGameObject(gameObject());
}

// The order of the tests is the priority: a selected widget under the pointer shows Selected, not
// Highlighted. Pressed needs the pointer inside as well, so dragging off a held widget drops it to
// Selected or Normal.
Selectable::SelectionState Selectable::ComputeState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
    if (hasSelection_) return SelectionState::Selected;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::EvaluateAndTransition(bool instant) {
    if (!IsActive()) return;
    const SelectionState s = ComputeState();
    // shown_ is false after OnDisable, which forces a transition on the next enable even when the
    // state equals the old one.
    if (shown_ && s == state_) return;
    state_ = s;
    shown_ = true;
    DoStateTransition(s, instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    Color tint = colors.normalColor;
    // Stays null for Normal, so a sprite swap then removes the override.
    std::shared_ptr<Sprite> sprite;
    switch (state) {
        case SelectionState::Normal: break;
        case SelectionState::Highlighted: tint = colors.highlightedColor; sprite = spriteState.highlightedSprite; break;
        case SelectionState::Pressed: tint = colors.pressedColor; sprite = spriteState.pressedSprite; break;
        case SelectionState::Selected: tint = colors.selectedColor; sprite = spriteState.selectedSprite; break;
        case SelectionState::Disabled: tint = colors.disabledColor; sprite = spriteState.disabledSprite; break;
    }
    ResolveTarget();
    Graphic* g = targetGraphic.get();
    switch (transition) {
        case Transition::ColorTint:
            if (g) g->CrossFadeColor(tint * colors.colorMultiplier, instant ? 0.0f : colors.fadeDuration, true, true);
            break;
        case Transition::SpriteSwap:
            if (auto* img = image()) img->SetOverrideSprite(sprite);
            break;
        case Transition::None:
        case Transition::Animation:
            break;
    }
}

void Selectable::OnEnable() { EvaluateAndTransition(true); }

void Selectable::OnDisable() {
    // Cleared here so that a press or hover from before the disable does not reappear on enable.
    pointerInside_ = pointerDown_ = hasSelection_ = false;
    shown_ = false;
    if (transition == Transition::ColorTint)
        if (auto* g = targetGraphic.get()) g->CrossFadeColor(Color::White(), 0, true, true);
    if (transition == Transition::SpriteSwap)
        if (auto* img = image()) img->SetOverrideSprite(nullptr);
}

// Canvas groups above can change without telling their widgets.
void Selectable::Update() { EvaluateAndTransition(); }

void Selectable::OnPointerDown(PointerEventData& data) {
    if (data.button != InputButton::Left) return;
    if (IsInteractable()) Select();
    // Recorded even while not interactable; ComputeState hides it as Disabled, and the press shows
    // if interaction returns while the button is held.
    pointerDown_ = true;
    EvaluateAndTransition();
}

void Selectable::OnPointerUp(PointerEventData& data) {
    if (data.button != InputButton::Left) return;
    pointerDown_ = false;
    EvaluateAndTransition();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    EvaluateAndTransition();
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    EvaluateAndTransition();
}

void Selectable::OnSelect(BaseEventData&) {
    hasSelection_ = true;
    EvaluateAndTransition();
}

void Selectable::OnDeselect(BaseEventData&) {
    hasSelection_ = false;
    EvaluateAndTransition();
}

}  // namespace engine
