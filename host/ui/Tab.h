#pragma once
// A button that stays selected, and its group: at most one selected tab per
// group, and a selected tab in a group cannot be clicked again. A tab
// without a group toggles with every click.
#include <vector>

#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIEvent.h"
#include "host/resources/IRecycle.h"

class TabGroup;

class Tab : public engine::Button, public IPanelRecycled {
public:
    std::string_view typeName() const override { return "Tab"; }

    Tab();

    bool m_IsOn = false;
    engine::Ref<TabGroup> m_Group;
    engine::UIEvent<> m_onClickCallBack;

    bool isOn() const { return m_IsOn; }
    TabGroup* group() const { return m_Group.get(); }
    void SetGroup(TabGroup* g) { SetTabGroup(g, true); }

    void Set(bool value);
    void SetTabGroup(TabGroup* newGroup, bool setMemberValue);
    // Active and enabled.
    bool IsTabActive() const { return isActiveAndEnabled(); }

    void OnSelected();
    void OnUnSelected();
    void OnPointerClick(engine::PointerEventData& data) override;
    void OnSubmit(engine::BaseEventData& data) override;
    void OnEnable() override;
    void OnDisable() override;
    // The button's own onClick, as selecting a tab from its group runs it.
    void RunOnClick() { onClick.Invoke(); }
    // The script's click callbacks go (the button's own with the button's).
    void OnPanelRecycled() override { DropScriptListeners(m_onClickCallBack); }

protected:
    // The button's transition, then, for a sprite-swap tab, the state's
    // trigger on the object's animator (when it is on and has a
    // controller): the four state triggers reset, the new one set. The
    // selected state uses the highlighted trigger.
    void DoStateTransition(SelectionState state, bool instant) override;

private:
    void InternalTab();
};

class TabGroup : public engine::UIBehaviour {
public:
    std::string_view typeName() const override { return "TabGroup"; }

    std::vector<engine::Ref<Tab>> m_Tabs;

    // Fails with "tab {0} is not part of TabGroup {1}" for a tab not in the list.
    void ValidateTabIsInGroup(Tab* tab) const;
    void NotifyTabOn(Tab* tab);
    void SelectTab(Tab* tab);
    void UnSelectTab(Tab* tab);
    void RegisterTab(Tab* tab);
    void UnregisterTab(Tab* tab);
    bool AnyTabsOn() const;
    void Clear() { m_Tabs.clear(); }
    // Live tabs in list order (a destroyed tab drops out).
    std::vector<Tab*> Tabs() const;
};
