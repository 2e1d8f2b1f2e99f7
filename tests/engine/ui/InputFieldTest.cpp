/*
 * Tests text entry into an InputField and picking from a Dropdown. Taps come from a manual
 * pointer, while text goes through the engine's Input, which the fixture attaches for that
 * purpose. A field takes text only while it has focus, so the tests tap it first and then step the
 * engine to let the typed text arrive. The script test feeds both taps and text through the
 * engine's input instead.
 */
#include "engine/ui/InputField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/input/TouchScript.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

struct InputFieldTest : ::testing::Test, velto_test::UiFixture {
    std::shared_ptr<ManualPointerSource> pointer = std::make_shared<ManualPointerSource>();
    EventSystem* events = Events(pointer);
    GameObject* canvas = MakeCanvas("Canvas");
    InputFieldTest() { Input::Attach(engine); }
    // Press and release each get a step of their own, so the event system sees both.
    void Tap(glm::vec2 p) {
        pointer->Press(0, p);
        Step(0.02);
        pointer->Release(0);
        Step(0.02);
    }
};

TEST_F(InputFieldTest, TypingFromTheKeyboardEditsTheFocusedField) {
    auto* img = ImageBox("Field", canvas, {0, 0}, {200, 40});
    auto* field = img->gameObject()->AddComponent<InputField>();
    auto* label = Box("Text", img->gameObject(), {0, 0}, {200, 40})->AddComponent<Text>();
    // The label covers the whole field, so as a raycast target it would be hit in the field's
    // place.
    label->raycastTarget = false;
    auto* hint = Box("Placeholder", img->gameObject(), {0, 0}, {200, 40})->AddComponent<Text>();
    hint->raycastTarget = false;
    field->textComponent = label->RefAs<Text>();
    field->placeholder = hint->RefAs<Graphic>();
    field->characterLimit = 4;
    std::vector<std::string> changes, ends;
    field->onValueChanged.AddListener([&](std::string s) { changes.push_back(s); });
    field->onEndEdit.AddListener([&](std::string s) { ends.push_back(s); });
    Step(0.02);
    EXPECT_TRUE(hint->enabled());

    Input::InjectText("ab");  // not focused: ignored
    Step(0.02);
    EXPECT_EQ(field->text(), "");
    Tap({400, 300});
    EXPECT_TRUE(field->isFocused());
    Input::InjectText("中b");
    Step(0.02);
    EXPECT_EQ(field->text(), "中b");
    EXPECT_EQ(label->text(), "中b");
    EXPECT_FALSE(hint->enabled());
    // c and d fill the field up to 中bcd, e and f are dropped, and the backspace removes d. The
    // limit counts characters, not bytes: 中 alone takes three bytes in UTF-8.
    Input::InjectText("cdef\b");  // the limit keeps four characters; backspace takes one
    Step(0.02);
    EXPECT_EQ(field->text(), "中bc");
    Input::InjectText("\b\b\n");
    Step(0.02);
    EXPECT_EQ(field->text(), "中");
    EXPECT_FALSE(field->isFocused());
    // One entry for each injected batch, not for each character: the intermediate 中bcd is not
    // reported.
    EXPECT_EQ(changes, (std::vector<std::string>{"中b", "中bc", "中"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"中"}));
    // Focus moving elsewhere ends an edit too.
    Tap({400, 300});
    Tap({10, 10});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends.size(), 2u);
}

TEST_F(InputFieldTest, ScriptedInputTypesText) {
    std::string why;
    // The doubled backslashes put the two-character escapes \b and \n into the script, and the
    // parser turns them into control characters. The final single \n just ends the script line.
    auto script = TouchScript::Parse("t=0 tap 400 300\nt=0.1 text hello world\\b\\n\n", &why);
    ASSERT_TRUE(script) << why;
    ASSERT_EQ(script->steps.back().action, TouchScriptStep::Action::Text);
    EXPECT_EQ(script->steps.back().text, "hello world\b\n");
    EXPECT_FALSE(TouchScript::Parse("t=0 text \\q", &why));
    EXPECT_NE(why.find("escape"), std::string::npos);
    EXPECT_FALSE(TouchScript::Parse("t=0 text", &why));

    auto* img = ImageBox("Field", canvas, {0, 0}, {200, 40});
    auto* field = img->gameObject()->AddComponent<InputField>();
    events->SetPointerSource(nullptr);  // the engine's input, which the script feeds
    std::string ended;
    field->onEndEdit.AddListener([&](std::string s) { ended = s; });
    TouchScriptPlayer player(engine, *script);
    // Twenty steps make 0.4 seconds, well past the last script entry at 0.1. The backspace removes
    // the d and the newline ends the edit.
    Step(0.02, 20);
    EXPECT_EQ(ended, "hello worl");
}

TEST_F(InputFieldTest, DropdownPicksFromItsPopUpList) {
    auto* img = ImageBox("Choice", canvas, {0, 100}, {200, 40});
    auto* dd = img->gameObject()->AddComponent<Dropdown>();
    auto* caption = Box("Label", img->gameObject(), {0, 0}, {200, 40})->AddComponent<Text>();
    caption->raycastTarget = false;
    dd->captionText = caption->RefAs<Text>();
    dd->AddOptions({"金币", "钻石", "体力"});
    std::vector<int> picked;
    dd->onValueChanged.AddListener([&](int v) { picked.push_back(v); });
    Step(0.02);
    EXPECT_EQ(caption->text(), "金币");
    Tap({400, 400});  // open: rows of 40 below the control's bottom edge (y 380)
    ASSERT_TRUE(dd->IsExpanded());
    ASSERT_EQ(dd->list()->children().size(), 3u);
    // The second row spans y 300 to 340, so its middle is 320.
    Tap({400, 380 - 40 - 20});  // the second row
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(dd->value(), 1);
    EXPECT_EQ(caption->text(), "钻石");
    EXPECT_EQ(picked, (std::vector<int>{1}));
    Tap({400, 400});
    Tap({50, 50});  // outside the list: it closes, nothing chosen
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(picked.size(), 1u);
    dd->SetValue(7);  // clamped to the last option
    EXPECT_EQ(dd->value(), 2);
    dd->SetValueWithoutNotify(0);
    // SetValue(7) notified with the clamped 2, while SetValueWithoutNotify(0) added no entry,
    // though it does update the caption.
    EXPECT_EQ(picked, (std::vector<int>{1, 2}));
    EXPECT_EQ(caption->text(), "金币");
}

}  // namespace
