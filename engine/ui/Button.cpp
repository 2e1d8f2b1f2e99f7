/*
 * Routes left clicks and submits alike through Press, which raises onClick while the button is
 * active and interactable.
 */
#include "engine/ui/Button.h"

#include "engine/ui/EventData.h"

namespace engine {

void Button::Press() {
    if (!IsActive() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& data) {
    if (data.button != InputButton::Left) return;
    Press();
}

void Button::OnSubmit(BaseEventData&) { Press(); }

}  // namespace engine
