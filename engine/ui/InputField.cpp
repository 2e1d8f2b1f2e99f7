/*
 * Edits one line of text held in text_. SetText, SetTextWithoutNotify and typed input all end in
 * Set, which cleans and trims the value, stores it if it differs, refreshes the label and then
 * notifies. The focused_ flag opens the way for typing: activation sets it, and OnUpdateSelected
 * then passes one frame's input to ProcessTyped. Return, submit, deselection and disabling all end
 * the edit through DeactivateInputField.
 */
#include "engine/ui/InputField.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// Code points, and the byte length of the first n of them.
size_t CodePoints(std::string_view s) {
    // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts
    // once.
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
size_t PrefixBytes(std::string_view s, size_t n) {
    // Stops at the byte that starts character n, counted from 0. For "aéb" and n = 2 the starts
    // are bytes 0, 1 and 3, so the result is 3 and "é" is not split.
    size_t seen = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == n) return i;
    return s.size();
}

}  // namespace

// Needed for a field left empty: Set returns before the refresh when the value is unchanged, so it
// would not show the placeholder.
void InputField::Start() { UpdateLabel(); }

void InputField::Set(std::string value, bool notify) {
    // One line: line breaks are not text here.
    std::erase_if(value, [](char c) { return c == '\n' || c == '\r'; });
    if (characterLimit > 0 && CodePoints(value) > static_cast<size_t>(characterLimit))
        value.resize(PrefixBytes(value, static_cast<size_t>(characterLimit)));
    // Compared after trimming, so text cut back to the old value raises no event.
    if (value == text_) return;
    text_ = std::move(value);
    UpdateLabel();
    if (notify) onValueChanged.Invoke(text_);
}

void InputField::SetText(std::string value) { Set(std::move(value), true); }
void InputField::SetTextWithoutNotify(std::string value) { Set(std::move(value), false); }

void InputField::UpdateLabel() {
    // Both references are optional.
    if (Text* t = textComponent.get()) t->SetText(text_);
    if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
    if (!IsActive() || !IsInteractable()) return;
    focused_ = true;
    // What was typed in the frame that focused it belongs to no field.
    lastFrame_ = Engine::HasCurrent() ? static_cast<long long>(Engine::Current().time().frameCount) : -1;
    Select();
}

void InputField::DeactivateInputField() {
    // Several paths can end the same edit; this guard lets onEndEdit fire once for it.
    if (!focused_) return;
    // Cleared before the event, so a listener that comes back here finds the edit already over.
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData& data) {
    if (data.button != InputButton::Left) return;
    ActivateInputField();
}

void InputField::ProcessTyped(std::string_view typed) {
    if (!focused_ || typed.empty()) return;
    // Works on a copy, so a batch of typed characters raises onValueChanged at most once.
    std::string value = text_;
    for (size_t i = 0; i < typed.size(); ++i) {
        const char c = typed[i];
        if (c == '\b') {
            if (value.empty()) continue;
            // Steps back over continuation bytes to the lead byte, so backspace removes a whole
            // character.
            size_t cut = value.size() - 1;
            while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
            value.resize(cut);
        } else if (c == '\n' || c == '\r') {
            // Stored before the edit ends, so onEndEdit gets the final text. Input after the
            // return is dropped.
            Set(std::move(value), true);
            DeactivateInputField();
            return;
        } else if (static_cast<unsigned char>(c) >= 0x20 || (static_cast<unsigned char>(c) & 0x80)) {
            if (characterLimit > 0 && CodePoints(value) >= static_cast<size_t>(characterLimit) &&
                (static_cast<unsigned char>(c) & 0xC0) != 0x80)
                continue;
            // Keep a multi-byte character whole: its continuation bytes follow it.
            if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !value.empty() &&
                characterLimit > 0 && CodePoints(value) > static_cast<size_t>(characterLimit))
                continue;
            value.push_back(c);
        }
    }
    Set(std::move(value), true);
}

void InputField::OnUpdateSelected(BaseEventData&) {
    if (!focused_) return;
    // Without an engine the frame is 0, which differs from the -1 stored on activation, so the
    // first update still gets through.
    const long long frame = Engine::HasCurrent() ? static_cast<long long>(Engine::Current().time().frameCount) : 0;
    // A second update in the same frame would apply the same input again.
    if (frame == lastFrame_) return;
    lastFrame_ = frame;
    ProcessTyped(Input::inputString());
}

void InputField::OnSubmit(BaseEventData&) {
    if (focused_) DeactivateInputField();
    else ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& data) {
    DeactivateInputField();
    Selectable::OnDeselect(data);
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

}  // namespace engine
