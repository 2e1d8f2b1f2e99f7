#pragma once
// A choice among options: the caption shows the chosen option's text;
// clicking opens a pop-up list of the options below the control (one
// button row each, over a blocker that closes it when pressed elsewhere);
// choosing a row sets value, raises onValueChanged and closes the list.
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Text;

class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    std::string_view typeName() const override { return "Dropdown"; }

    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
    };

    Ref<Text> captionText;
    std::vector<OptionData> options;
    float itemHeight = 0.0f;  // 0: the control's own height
    UIEvent<int> onValueChanged;

    int value() const { return value_; }
    // Clamped to the options; raises onValueChanged when it changed.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    // Shows the caption for the current options and value.
    void RefreshShownValue();

    void Show();
    void Hide();
    bool IsExpanded() const { return static_cast<bool>(list_); }
    // The pop-up list while shown (its rows are its children, in order).
    GameObject* list() const { return list_.get(); }

    void Start() override;
    void OnPointerClick(PointerEventData& data) override;
    void OnSubmit(BaseEventData& data) override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Set(int v, bool notify);
    int value_ = 0;
    Ref<GameObject> list_, blocker_;
};

}  // namespace engine
