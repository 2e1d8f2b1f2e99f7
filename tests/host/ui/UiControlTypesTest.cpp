/*
 * Checks that the registered control types can be built from JSON templates with their fields,
 * references and event wiring intact. A template is parsed, or compiled and loaded, into a node
 * tree; CheckTemplateTypes then compares the tree with the registry, and InstantiateTemplate turns
 * it into live objects. The last test follows a value from a slider through its wired event into a
 * panel's bridge, and shows that a copied panel is wired to itself rather than to its source.
 */
#include "host/ui/UiControlTypes.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/bundle/ComponentRegistry.h"
#include "engine/bundle/ObjectTemplate.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiFixture.h"
#include "host/ui/EveryControlTemplate.h"
#include "host/ui/ProgressBar.h"
#include "host/ui/Switch.h"
#include "host/ui/Tab.h"
#include "host/ui/UILuaBridge.h"

namespace {

const char* const kPanel = velto_test::kEveryControlTemplate;

struct UiControlTypesTest : ::testing::Test, velto_test::UiFixture {
    // Registration comes before any test body, since the type check and the lookups below both
    // read the registry.
    UiControlTypesTest() { RegisterUiControlTypes(); }
};

TEST_F(UiControlTypesTest, ATemplateWithEveryControlKindBuildsAndInstantiates) {
    std::string compiled, why;
    // ASSERT rather than EXPECT in this chain, because each step uses what the one before it
    // produced.
    ASSERT_TRUE(engine::CompileTemplate(kPanel, compiled, &why)) << why;
    engine::TemplateNode root;
    ASSERT_TRUE(engine::LoadCompiledTemplate(compiled, root, &why)) << why;
    const auto problems = engine::CheckTemplateTypes(root);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    engine::GameObject* panel = engine::InstantiateTemplate(world, root);
    ASSERT_NE(panel, nullptr);
    Step(0.02);
    for (const char* kind : {"Tab", "Button", "SuperText", "Text", "InputField", "Toggle", "Slider", "Dropdown",
                             "RawImage", "ProgressBar", "Switch", "ScrollRect", "CircleImage", "UIEffect", "TextMask",
                             "BoundText", "Panel_Bg", "Panel_BgEffect", "UIColor", "GridLayoutGroup", "Scrollbar"}) {
        bool found = false;
        std::vector<engine::Component*> all;
        panel->GetComponentsInChildren(all, true);
        // A component with no registry entry gives null, so the lookup is tested before its name
        // is read.
        for (auto* c : all)
            if (engine::ComponentRegistry::Shared().FindFor(*c) &&
                engine::ComponentRegistry::Shared().FindFor(*c)->name == kind)
                found = true;
        EXPECT_TRUE(found) << kind;
    }
    auto* tab = panel->Find("Tab")->GetComponent<Tab>();
    EXPECT_TRUE(tab->isOn());
    // The tab's group is a reference in the template and must resolve to the component on this
    // panel's root.
    EXPECT_EQ(tab->group(), panel->GetComponent<TabGroup>());
    EXPECT_EQ(panel->Find("Input")->GetComponent<engine::InputField>()->text(), "abc");
    EXPECT_EQ(panel->Find("Choice")->GetComponent<engine::Dropdown>()->value(), 1);
    auto* bar = panel->Find("Bar")->GetComponent<ProgressBar>();
    EXPECT_EQ(bar->ProgressValue(), 500);
    EXPECT_NEAR(bar->xPaddingPer, 0.05f, 1e-5f);
    EXPECT_FALSE(panel->Find("Switch")->GetComponent<Switch>()->IsOn());
    // A copy of the live panel keeps its wiring inside the copy.
    engine::GameObject* copy = engine::Instantiate(*panel);
    EXPECT_EQ(copy->Find("Tab")->GetComponent<Tab>()->group(), copy->GetComponent<TabGroup>());
}

TEST_F(UiControlTypesTest, UnknownTypesAndFieldsAreNamed) {
    engine::TemplateNode root;
    std::string why;
    // Parsing looks at structure only: the unknown type and the two unknown fields pass here and
    // are reported by the check after it.
    ASSERT_TRUE(engine::ParseTemplate(nlohmann::json::parse(R"({"name": "P", "children": [{"name": "A",
        "components": [{"type": "Image", "colour": [1, 1, 1]}, {"type": "Sprocket"}]}],
        "transform": {"type": "RectTransform", "size": [1, 1]}})"), root, &why)) << why;
    const auto problems = engine::CheckTemplateTypes(root);
    ASSERT_EQ(problems.size(), 3u);
    // The root's transform is reported before its child's components, though the JSON lists the
    // children first. An unknown field names its type and node; an unknown type is reported as a
    // whole.
    EXPECT_EQ(problems[0], "RectTransform.size at the root: no such field");
    EXPECT_EQ(problems[1], "Image.colour at \"A\": no such field");
    EXPECT_EQ(problems[2], "unknown component type \"Sprocket\" at \"A\"");
}

TEST_F(UiControlTypesTest, ASliderWiredInItsTemplateCallsItsPanelWithTheValue) {
    // References are paths from the template's root: an empty one is the root itself, which holds
    // the bridge, and S/Fill is the slider's child. The second listener names a method that is not
    // registered.
    const char* kWired = R"({"name": "P", "transform": {"type": "RectTransform", "sizeDelta": [200, 40]},
     "components": [{"type": "UILuaBridge"}],
     "children": [{"name": "S", "transform": {"type": "RectTransform", "sizeDelta": [200, 20]},
       "components": [{"type": "Slider", "fillRect": {"ref": "S/Fill"},
         "onValueChanged": [{"ref": "", "component": "UILuaBridge", "method": "SliderValueChange"},
                            {"ref": "", "component": "UILuaBridge", "method": "NoSuchMethod"}]}],
       "children": [{"name": "Fill", "transform": {"type": "RectTransform"}}]}]})";
    engine::TemplateNode root;
    std::string why;
    ASSERT_TRUE(engine::ParseTemplate(nlohmann::json::parse(kWired), root, &why)) << why;
    // A listener's method name is not part of the type check, so the wrong one passes here and
    // shows only when the event fires.
    EXPECT_TRUE(engine::CheckTemplateTypes(root).empty());
    engine::GameObject* panel = engine::InstantiateTemplate(world, root);
    ASSERT_NE(panel, nullptr);
    // Copied before either bridge gets its handler, so the two handlers are independent.
    engine::GameObject* copy = engine::Instantiate(*panel);
    std::vector<float> got, gotCopy;
    panel->GetComponent<UILuaBridge>()->changleLister = onChangleValue([&](float v) { got.push_back(v); });
    copy->GetComponent<UILuaBridge>()->changleLister = onChangleValue([&](float v) { gotCopy.push_back(v); });
    auto* slider = panel->Find("S")->GetComponent<engine::Slider>();
    ASSERT_EQ(slider->fillRect.get(), panel->Find("S/Fill")->transform());
    // Capture starts after the panels are built, so the message searched for below must come from
    // the slider's call.
    engine::ScopedLogCapture log;
    slider->SetValue(0.75f);
    slider->SetValueWithoutNotify(0.5f);  // no event, no call
    EXPECT_EQ(got, std::vector<float>{0.75f});
    EXPECT_TRUE(gotCopy.empty());
    // The silent change still moves the fill: its right anchor is at 0.5, not at the 0.75 notified
    // before.
    EXPECT_FLOAT_EQ(static_cast<engine::RectTransform*>(slider->fillRect.get())->anchorMax().x, 0.5f);
    // A method nobody registered is named in the log, and the frame goes on.
    EXPECT_TRUE(log.Contains("UILuaBridge.NoSuchMethod"));
    // The copy's slider calls the copy's bridge.
    auto* copySlider = copy->Find("S")->GetComponent<engine::Slider>();
    EXPECT_EQ(copySlider->fillRect.get(), copy->Find("S/Fill")->transform());
    copySlider->SetValue(0.25f);
    EXPECT_EQ(gotCopy, std::vector<float>{0.25f});
    // The first panel's handler still has its single value, so the copy's slider did not reach it.
    EXPECT_EQ(got.size(), 1u);
}

}  // namespace
