/*
 * Makes buttons act as tabs of which a group keeps one selected. A Tab registers with its TabGroup
 * while it is active, and turning it on through Set turns the other registered tabs off. Selection
 * by code goes through OnSelected or SelectTab, which also raise the click event when the state
 * changes. The group's checked calls throw for a tab that isn't registered, so registration has to
 * come first.
 */
#include "host/ui/Tab.h"

#include <algorithm>
#include <stdexcept>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"

Tab::Tab() { SetInteractable(true); }

void Tab::Set(bool value) {
    if (m_IsOn == value) return;
    // Written before the others are told, and an unchanged value returns above, so the calls
    // between tabs come to an end. Without a group, or while inactive, only this flag changes.
    m_IsOn = value;
    TabGroup* g = m_Group.get();
    if (!g || !IsTabActive()) return;
    // The selected tab of a group stops taking input, so clicking it again cannot switch it off;
    // it becomes interactable when another tab takes over.
    SetInteractable(!m_IsOn);
    if (m_IsOn)
        for (Tab* t : g->Tabs())
            if (t != this) t->Set(false);
}

void Tab::SetTabGroup(TabGroup* newGroup, bool setMemberValue) {
    TabGroup* before = m_Group.get();
    if (before) before->UnregisterTab(this);
    if (setMemberValue) m_Group = newGroup ? newGroup->RefAs<TabGroup>() : engine::Ref<TabGroup>();
    // Registration must precede NotifyTabOn below, which throws for a tab the group doesn't list.
    // OnEnable passes the group the tab already has, so it registers again without turning the
    // others off.
    if (m_Group && IsTabActive()) m_Group->RegisterTab(this);
    if (newGroup && newGroup != before && m_IsOn && IsTabActive()) newGroup->NotifyTabOn(this);
}

void Tab::OnEnable() {
    engine::Button::OnEnable();
    SetTabGroup(m_Group.get(), false);
}

void Tab::OnDisable() {
    // Unregisters but keeps m_Group, so enabling again re-registers.
    if (TabGroup* g = m_Group.get()) g->UnregisterTab(this);
    engine::Button::OnDisable();
}

void Tab::InternalTab() {
    if (!IsTabActive() || !IsInteractable()) return;
    Set(!m_IsOn);
}

void Tab::OnPointerClick(engine::PointerEventData& data) {
    engine::Button::OnPointerClick(data);
    InternalTab();
    // Runs on every click, even one that left the state as it was; OnSubmit does not raise it.
    m_onClickCallBack.Invoke();
}

void Tab::OnSubmit(engine::BaseEventData& data) {
    engine::Button::OnSubmit(data);
    InternalTab();
}

void Tab::OnSelected() {
    TabGroup* g = m_Group.get();
    if (!g) return;
    g->ValidateTabIsInGroup(this);
    // onClick is raised only when the tab was off, so selecting it twice notifies once.
    if (!m_IsOn) {
        Set(true);
        onClick.Invoke();
    }
}

void Tab::OnUnSelected() {
    if (TabGroup* g = m_Group.get()) g->UnSelectTab(this);
}

void Tab::DoStateTransition(SelectionState state, bool instant) {
    engine::Button::DoStateTransition(state, instant);
    if (!gameObject() || !gameObject()->activeInHierarchy() || transition != Transition::SpriteSwap) return;
    const engine::AnimationTriggers& t = animationTriggers;
    const std::string* trigger = &t.normalTrigger;
    switch (state) {
        case SelectionState::Normal: break;
        case SelectionState::Highlighted:
        case SelectionState::Selected: trigger = &t.highlightedTrigger; break;
        case SelectionState::Pressed: trigger = &t.pressedTrigger; break;
        case SelectionState::Disabled: trigger = &t.disabledTrigger; break;
    }
    auto* animator = gameObject()->GetComponent<engine::Animator>();
    if (!animator || !animator->isActiveAndEnabled() || !animator->hasController() || trigger->empty()) return;
    // All four are cleared first, so a trigger still pending from an earlier state cannot fire
    // after the new one.
    animator->ResetTrigger(t.normalTrigger);
    animator->ResetTrigger(t.pressedTrigger);
    animator->ResetTrigger(t.highlightedTrigger);
    animator->ResetTrigger(t.disabledTrigger);
    animator->SetTrigger(*trigger);
}

namespace {
std::string Describe(const engine::Component* c, const char* kind) {
    if (!c) return "null";
    return c->name() + " (" + kind + ")";
}
}  // namespace

// Returns a fresh list without destroyed tabs, so callers can loop over it while m_Tabs changes
// underneath.
std::vector<Tab*> TabGroup::Tabs() const {
    std::vector<Tab*> out;
    for (auto& t : m_Tabs)
        if (t) out.push_back(t.get());
    return out;
}

void TabGroup::ValidateTabIsInGroup(Tab* tab) const {
    const auto tabs = Tabs();
    // Null is refused as well, so the callers may use the tab without a check of their own.
    if (!tab || std::find(tabs.begin(), tabs.end(), tab) == tabs.end())
        throw std::invalid_argument("tab " + Describe(tab, "Tab") + " is not part of TabGroup " +
                                    Describe(this, "TabGroup"));
}

void TabGroup::NotifyTabOn(Tab* tab) {
    ValidateTabIsInGroup(tab);
    for (Tab* t : Tabs())
        if (t != tab) t->Set(false);
}

void TabGroup::SelectTab(Tab* tab) {
    ValidateTabIsInGroup(tab);
    if (!tab->m_IsOn) {
        tab->Set(true);
        tab->RunOnClick();
    }
}

void TabGroup::UnSelectTab(Tab* tab) {
    ValidateTabIsInGroup(tab);
    if (tab->m_IsOn) tab->Set(false);
}

void TabGroup::RegisterTab(Tab* tab) {
    if (!tab) return;
    for (auto& t : m_Tabs)
        if (t.get() == tab) return;
    m_Tabs.push_back(tab->RefAs<Tab>());
}

void TabGroup::UnregisterTab(Tab* tab) {
    // References to destroyed tabs are swept out in the same pass.
    m_Tabs.erase(std::remove_if(m_Tabs.begin(), m_Tabs.end(), [tab](const engine::Ref<Tab>& t) { return !t || t.get() == tab; }),
                 m_Tabs.end());
}

bool TabGroup::AnyTabsOn() const {
    for (Tab* t : Tabs())
        if (t->m_IsOn) return true;
    return false;
}
