/*
 * Switches a widget on and off and lets a group keep its toggles exclusive. An active toggle is
 * registered with its group, and Set consults that group before it plays the effect and raises the
 * event. The group answers by switching the others off through NotifyToggleOn, or by letting the
 * last one on stay on. Disabling unregisters a toggle but keeps its group reference, so enabling
 * can register it again.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/ui/EventData.h"
#include "engine/ui/Graphic.h"

namespace engine {

void Toggle::SetGroup(ToggleGroup* g) { SetGroupInternal(g, true); }

void Toggle::SetGroupInternal(ToggleGroup* g, bool setMember) {
    ToggleGroup* old = group_.get();
    if (old) old->UnregisterToggle(this);
    // OnEnable passes setMember as false to register again with the group already held; old and
    // now are then equal, so the others are not switched off.
    if (setMember) group_ = g ? g->RefAs<ToggleGroup>() : Ref<ToggleGroup>();
    ToggleGroup* now = group_.get();
    if (now && IsActive()) now->RegisterToggle(this);
    // Joining a new group while on turns the others off.
    if (now && now != old && isOn_ && IsActive()) now->NotifyToggleOn(this);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    SetGroupInternal(group_.get(), false);
    PlayEffect(true);
}

void Toggle::OnDisable() {
    if (auto* g = group_.get()) g->UnregisterToggle(this);
    Selectable::OnDisable();
}

void Toggle::OnDestroy() {
    if (auto* g = group_.get()) g->UnregisterToggle(this);
}

void Toggle::Set(bool value, bool notify) {
    if (isOn_ == value) return;
    const bool before = isOn_;
    // Changed before asking the group, so AnyTogglesOn counts this toggle's new state. When B is
    // turned on while A is on, A's own check finds B on and lets A go off.
    isOn_ = value;
    if (auto* g = group_.get(); g && IsActive()) {
        if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
            isOn_ = true;
            g->NotifyToggleOn(this, notify);
        }
    }
    // Played even when the group kept the toggle on; the alpha target is then 1 as before.
    PlayEffect(toggleTransition == ToggleTransition::None);
    // The last one on in a group that must keep one stays on: no change, no event.
    if (notify && isOn_ != before) onValueChanged.Invoke(isOn_);
}

void Toggle::PlayEffect(bool instant) {
    if (auto* g = graphic.get()) g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::InternalToggle() {
    if (!IsActive() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& data) {
    if (data.button != InputButton::Left) return;
    InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

void ToggleGroup::RegisterToggle(Toggle* t) {
    if (!t) return;
    // A repeated registration is ignored and keeps its place; the order decides which toggle
    // counts as first.
    for (auto& r : toggles_)
        if (r.get() == t) return;
    toggles_.push_back(t->RefAs<Toggle>());
}

// Also drops references whose toggle is gone.
void ToggleGroup::UnregisterToggle(Toggle* t) {
    toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(),
                                  [t](const Ref<Toggle>& r) { return !r || r.get() == t; }),
                   toggles_.end());
}

// Returns a separate list, so callers can loop over it while callbacks register or unregister
// toggles.
std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (auto& r : toggles_)
        if (auto* t = r.get()) out.push_back(t);
    return out;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    for (auto* t : toggles()) {
        if (t == toggle) continue;
        if (sendCallback) t->SetIsOn(false);
        else t->SetIsOnWithoutNotify(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (auto* t : toggles())
        if (t->isOn()) return true;
    return false;
}

// Active here means on, among the registered toggles.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto* t : toggles())
        if (t->isOn()) out.push_back(t);
    return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    auto on = ActiveToggles();
    return on.empty() ? nullptr : on.front();
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool old = allowSwitchOff;
    // Raised for the loop, because otherwise the last toggle on would switch itself back on.
    allowSwitchOff = true;
    for (auto* t : toggles()) {
        if (sendCallback) t->SetIsOn(false);
        else t->SetIsOnWithoutNotify(false);
    }
    allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
    auto all = toggles();
    // Turning the first toggle on raises its event, unlike the silent clean-up of extra ones
    // below. The list of those on is read afterwards so that it includes this change.
    if (!allowSwitchOff && !AnyTogglesOn() && !all.empty()) all.front()->SetIsOn(true);
    auto on = ActiveToggles();
    // Two on at once (set up that way): keep the first.
    for (size_t i = 1; i < on.size(); ++i) on[i]->SetIsOnWithoutNotify(false);
}

}  // namespace engine
