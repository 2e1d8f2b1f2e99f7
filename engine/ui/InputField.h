#pragma once
// A one-line text entry: pressing it focuses it; while focused it takes
// the text typed this frame (Input::inputString: backspace removes the
// last character, return ends the edit), keeps at most characterLimit
// characters (0: no limit), shows its text in textComponent and the
// placeholder while empty, and raises onValueChanged on every change and
// onEndEdit when the edit ends (return, or focus moving elsewhere).
#include <string>

#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Graphic;
class Text;

class InputField : public Selectable, public IPointerClickHandler, public IUpdateSelectedHandler, public ISubmitHandler {
public:
    std::string_view typeName() const override { return "InputField"; }

    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    int characterLimit = 0;
    UIEvent<std::string> onValueChanged;
    UIEvent<std::string> onEndEdit;

    const std::string& text() const { return text_; }
    // Trimmed to the limit; raises onValueChanged when it changed.
    void SetText(std::string value);
    void SetTextWithoutNotify(std::string value);
    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    void Start() override;
    void OnPointerClick(PointerEventData& data) override;
    void OnUpdateSelected(BaseEventData& data) override;
    void OnSubmit(BaseEventData& data) override;
    void OnDeselect(BaseEventData& data) override;
    void OnDisable() override;
    // Applies typed text as if it came from the keyboard.
    void ProcessTyped(std::string_view typed);

private:
    void Set(std::string value, bool notify);
    void UpdateLabel();

    std::string text_;
    bool focused_ = false;
    long long lastFrame_ = -1;  // the frame whose typing was taken
};

}  // namespace engine
