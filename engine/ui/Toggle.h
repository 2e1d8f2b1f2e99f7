#pragma once
// An on/off selectable: a click flips it and shows or hides its check
// graphic. In a toggle group at most one is on (exactly one unless the
// group allows all off).
#include <vector>

#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    std::string_view typeName() const override { return "Toggle"; }

    enum class ToggleTransition { None, Fade };
    ToggleTransition toggleTransition = ToggleTransition::Fade;
    Ref<Graphic> graphic;  // the check mark
    UIEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool value) { Set(value, true); }
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }

    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* g);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnPointerClick(PointerEventData& data) override;
    void OnSubmit(BaseEventData& data) override;

private:
    friend class ToggleGroup;
    void Set(bool value, bool notify);
    void SetGroupInternal(ToggleGroup* g, bool setMember);
    void InternalToggle();
    void PlayEffect(bool instant);

    bool isOn_ = false;
    Ref<ToggleGroup> group_;
};

class ToggleGroup : public UIBehaviour {
public:
    std::string_view typeName() const override { return "ToggleGroup"; }

    bool allowSwitchOff = false;

    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    Toggle* GetFirstActiveToggle() const;
    void SetAllTogglesOff(bool sendCallback = true);
    // With switch-off not allowed and none on, turns the first one on.
    void EnsureValidState();
    std::vector<Toggle*> toggles() const;

    void Start() override { EnsureValidState(); }

private:
    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
