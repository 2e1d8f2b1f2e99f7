/*
 * Describes the UI components to the shared component registry, so that their fields can be set
 * from JSON, read back as JSON and copied under fixed type and field names. RegisterUiControlTypes
 * does it all, engine controls first and the host's own widgets after them, and the templates
 * above it add the fields that several types share. Custom setters check the JSON kind first and
 * return false, leaving the component untouched, when it does not fit. Members whose change must
 * run code are registered through their getter and setter, plain data by member pointer.
 */
#include "host/ui/UiControlTypes.h"

#include <string>
#include <type_traits>

#include "engine/bundle/ComponentFields.h"
#include "engine/bundle/ComponentRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Toggle.h"
#include "host/resources/ResourceManager.h"
#include "host/resources/UiComponentTypes.h"
#include "host/ui/CircleImage.h"
#include "host/ui/PanelEffects.h"
#include "host/ui/ProgressBar.h"
#include "host/ui/SuperText.h"
#include "host/ui/Switch.h"
#include "host/ui/Tab.h"
#include "host/ui/TextMask.h"
#include "host/ui/UIEffect.h"
#include "host/ui/UIEventListener.h"
#include "host/ui/UILuaBridge.h"

namespace {

using Json = nlohmann::json;
using engine::ComponentRegistry;

using engine::fields::BoolProperty;
using engine::fields::EnumField;
using engine::fields::FloatProperty;
using engine::fields::GraphicFields;

// EnumField receives just the member and this array, so a name's place in the array is all that
// ties it to an enum value. Reordering the entries would change what existing data means. The same
// table serves text alignment and the child alignment of layout groups.
const char* const kAnchors[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};

// Shared by SuperText and BoundText. The text goes through SetText, so the component can react to
// it, while the size, spacing and rich text switch are plain members.
template <class T>
void TextFields(ComponentRegistry::Builder<T>& b) {
    GraphicFields(b);
    b.Field(
         "text", [](const T& t) { return Json(t.text()); },
         [](T& t, const Json& j) {
             // Tested first because nlohmann's get throws on a value of another kind; here a wrong
             // kind is reported as false.
             if (!j.is_string()) return false;
             t.SetText(j.get<std::string>());
             return true;
         })
        .Field("fontSize", &T::fontSize)
        .Field("lineSpacing", &T::lineSpacing)
        .Field("supportRichText", &T::supportRichText);
    EnumField(b, "alignment", &T::alignment, kAnchors);
}

// A sprite path below the UI atlas folder, as images take it.
std::shared_ptr<engine::Sprite> LoadSprite(const std::string& path) {
    // Gives no sprite when there is no resource manager or the path is empty, so an empty string
    // in the data clears a sprite.
    auto* rm = ResourceManager::Instance();
    return rm && !path.empty() ? rm->LoadSprite(path) : nullptr;
}

// Takes exactly four integers in the order the getter in LayoutGroupFields writes them: left,
// right, top, bottom. All four are checked before p is assigned, so [5, 5, "x", 0] fails and
// leaves the old padding whole. A fraction is refused too, even one such as 5.0.
bool ReadPadding(const Json& j, engine::RectOffset& p) {
    if (!j.is_array() || j.size() != 4) return false;
    for (auto& v : j)
        if (!v.is_number_integer()) return false;
    p = {j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()};
    return true;
}

// What the horizontal, vertical and grid groups have in common. The grid uses this directly and
// adds its own spacing, since the stretch, control and scale switches below are registered for the
// line groups only.
template <class T>
void LayoutGroupFields(ComponentRegistry::Builder<T>& b) {
    b.Field(
        "padding", [](const T& g) { return Json::array({g.padding.left, g.padding.right, g.padding.top, g.padding.bottom}); },
        [](T& g, const Json& j) { return ReadPadding(j, g.padding); });
    EnumField(b, "childAlignment", &T::childAlignment, kAnchors);
}

// The horizontal and vertical groups expose the same members, so one template keeps their field
// names identical.
template <class T>
void LineLayoutFields(ComponentRegistry::Builder<T>& b) {
    LayoutGroupFields(b);
    b.Field("spacing", &T::spacing)
        .Field("childForceExpandWidth", &T::childForceExpandWidth)
        .Field("childForceExpandHeight", &T::childForceExpandHeight)
        .Field("childControlWidth", &T::childControlWidth)
        .Field("childControlHeight", &T::childControlHeight)
        .Field("childScaleWidth", &T::childScaleWidth)
        .Field("childScaleHeight", &T::childScaleHeight)
        .Field("reverseArrangement", &T::reverseArrangement);
}

// This table and those below work like kAnchors: the order carries the meaning, and the spelling
// is what the data must use.
const char* const kTransitions[] = {"None", "ColorTint", "SpriteSwap", "Animation"};
const char* const kMovement[] = {"Unrestricted", "Elastic", "Clamped"};
const char* const kDirections[] = {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};
const char* const kFit[] = {"Unconstrained", "MinSize", "PreferredSize"};
// Four corners only, so this cannot be swapped for kAnchors, where LowerLeft has a different
// index.
const char* const kCorners[] = {"UpperLeft", "UpperRight", "LowerLeft", "LowerRight"};
const char* const kAxes[] = {"Horizontal", "Vertical"};
const char* const kConstraints[] = {"Flexible", "FixedColumnCount", "FixedRowCount"};

}  // namespace

void RegisterUiControlTypes() {
    // The initialiser of a function-local static runs once, on the first call, and the language
    // makes concurrent first calls wait for it. Later calls do nothing, so callers may call this
    // freely without registering a type twice.
    static const bool once = [] {
        // Run inside the same guard and ahead of the types below, so one call to this function
        // brings in both sets.
        RegisterUiComponentTypes();
        // Held by reference, so the registrations land in the shared registry and not in a copy.
        auto& r = ComponentRegistry::Shared();

        // The rest of the engine's toolkit.
        auto toggle = r.Register<engine::Toggle>("Toggle");
        // The setter is used, not the member, so a change of interactable goes through the
        // control's own code.
        BoolProperty(toggle, "interactable", &engine::Toggle::interactable, &engine::Toggle::SetInteractable);
        // Set without notifying: applying the data must not look like a click to the listeners of
        // onValueChanged.
        BoolProperty(toggle, "isOn", &engine::Toggle::isOn, &engine::Toggle::SetIsOnWithoutNotify);
        toggle.Reference("graphic", &engine::Toggle::graphic)
            .Reference("targetGraphic", &engine::Toggle::targetGraphic)
            .Event("onValueChanged", &engine::Toggle::onValueChanged);
        r.Register<engine::ToggleGroup>("ToggleGroup").Field("allowSwitchOff", &engine::ToggleGroup::allowSwitchOff);
        // The builder is kept in a variable because EnumField, BoolProperty and FloatProperty are
        // free functions that take it as an argument and cannot be part of the chain.
        auto scroll = r.Register<engine::ScrollRect>("ScrollRect");
        scroll.Field("horizontal", &engine::ScrollRect::horizontal)
            .Field("vertical", &engine::ScrollRect::vertical)
            .Field("elasticity", &engine::ScrollRect::elasticity)
            .Field("inertia", &engine::ScrollRect::inertia)
            .Field("decelerationRate", &engine::ScrollRect::decelerationRate)
            .Field("scrollSensitivity", &engine::ScrollRect::scrollSensitivity)
            .Reference("content", &engine::ScrollRect::content)
            .Reference("viewport", &engine::ScrollRect::viewport)
            .Event("onValueChanged", &engine::ScrollRect::onValueChanged);
        EnumField(scroll, "movementType", &engine::ScrollRect::movementType, kMovement);
        auto bar = r.Register<engine::Scrollbar>("Scrollbar");
        bar.Field("numberOfSteps", &engine::Scrollbar::numberOfSteps)
            .Reference("handleRect", &engine::Scrollbar::handleRect)
            .Event("onValueChanged", &engine::Scrollbar::onValueChanged);
        EnumField(bar, "direction", &engine::Scrollbar::direction, kDirections);
        FloatProperty(bar, "size", &engine::Scrollbar::size, &engine::Scrollbar::SetSize);
        // As with the toggle, the value is applied without raising onValueChanged.
        FloatProperty(bar, "value", &engine::Scrollbar::value, &engine::Scrollbar::SetValueWithoutNotify);
        // The names in the data differ from the members: "minWidth" sets minWidthValue, and
        // "layoutPriority" sets priority. Renaming a member is harmless to the data, renaming a
        // string is not.
        r.Register<engine::LayoutElement>("LayoutElement")
            .Field("ignoreLayout", &engine::LayoutElement::ignoreLayout)
            .Field("minWidth", &engine::LayoutElement::minWidthValue)
            .Field("minHeight", &engine::LayoutElement::minHeightValue)
            .Field("preferredWidth", &engine::LayoutElement::preferredWidthValue)
            .Field("preferredHeight", &engine::LayoutElement::preferredHeightValue)
            .Field("flexibleWidth", &engine::LayoutElement::flexibleWidthValue)
            .Field("flexibleHeight", &engine::LayoutElement::flexibleHeightValue)
            .Field("layoutPriority", &engine::LayoutElement::priority);
        auto hlg = r.Register<engine::HorizontalLayoutGroup>("HorizontalLayoutGroup");
        LineLayoutFields(hlg);
        auto vlg = r.Register<engine::VerticalLayoutGroup>("VerticalLayoutGroup");
        LineLayoutFields(vlg);
        auto grid = r.Register<engine::GridLayoutGroup>("GridLayoutGroup");
        // LayoutGroupFields and not LineLayoutFields: the grid is arranged by cell size, corner,
        // axis and constraint.
        LayoutGroupFields(grid);
        grid.Field("cellSize", &engine::GridLayoutGroup::cellSize)
            .Field("spacing", &engine::GridLayoutGroup::spacing)
            .Field("constraintCount", &engine::GridLayoutGroup::constraintCount);
        EnumField(grid, "startCorner", &engine::GridLayoutGroup::startCorner, kCorners);
        EnumField(grid, "startAxis", &engine::GridLayoutGroup::startAxis, kAxes);
        // constraintCount is registered above as a plain number, apart from the constraint that
        // says whether it counts columns or rows.
        EnumField(grid, "constraint", &engine::GridLayoutGroup::constraint, kConstraints);
        auto fitter = r.Register<engine::ContentSizeFitter>("ContentSizeFitter");
        EnumField(fitter, "horizontalFit", &engine::ContentSizeFitter::horizontalFit, kFit);
        EnumField(fitter, "verticalFit", &engine::ContentSizeFitter::verticalFit, kFit);
        r.Register<engine::CanvasGroup>("CanvasGroup")
            .Field("alpha", &engine::CanvasGroup::alpha)
            .Field("interactable", &engine::CanvasGroup::interactable)
            .Field("blocksRaycasts", &engine::CanvasGroup::blocksRaycasts)
            .Field("ignoreParentGroups", &engine::CanvasGroup::ignoreParentGroups);
        r.Register<engine::RectMask2D>("RectMask2D");
        r.Register<engine::Mask>("Mask").Field("showMaskGraphic", &engine::Mask::showMaskGraphic);
        auto input = r.Register<engine::InputField>("InputField");
        input.Field("characterLimit", &engine::InputField::characterLimit)
            .Reference("textComponent", &engine::InputField::textComponent)
            .Reference("placeholder", &engine::InputField::placeholder)
            .Event("onValueChanged", &engine::InputField::onValueChanged)
            .Event("onEndEdit", &engine::InputField::onEndEdit)
            .Field(
                "text", [](const engine::InputField& f) { return Json(f.text()); },
                [](engine::InputField& f, const Json& j) {
                    if (!j.is_string()) return false;
                    // The text is filled in without notifying, so loading a field does not reach
                    // listeners as if the user had typed.
                    f.SetTextWithoutNotify(j.get<std::string>());
                    return true;
                });
        BoolProperty(input, "interactable", &engine::InputField::interactable, &engine::InputField::SetInteractable);
        r.Register<engine::Dropdown>("Dropdown")
            .Reference("captionText", &engine::Dropdown::captionText)
            .Event("onValueChanged", &engine::Dropdown::onValueChanged)
            .Field("itemHeight", &engine::Dropdown::itemHeight)
            .Field(
                "options",
                [](const engine::Dropdown& d) {
                    // Only the text of each option is written, so other data an option may hold is
                    // not part of this field.
                    Json list = Json::array();
                    for (auto& o : d.options) list.push_back(o.text);
                    return list;
                },
                [](engine::Dropdown& d, const Json& j) {
                    if (!j.is_array()) return false;
                    // The texts are gathered first and applied only when all of them are strings.
                    // With ["A", 3] the setter returns false before ClearOptions, and the dropdown
                    // keeps its old list.
                    std::vector<std::string> texts;
                    for (auto& t : j) {
                        if (!t.is_string()) return false;
                        texts.push_back(t.get<std::string>());
                    }
                    // Cleared before adding, so the array replaces the options and does not extend
                    // them. An empty array leaves the dropdown with none.
                    d.ClearOptions();
                    d.AddOptions(texts);
                    return true;
                })
            .Field(
                "value", [](const engine::Dropdown& d) { return Json(d.value()); },
                [](engine::Dropdown& d, const Json& j) {
                    // An index must be a whole number: "2" and 2.0 are both refused.
                    if (!j.is_number_integer()) return false;
                    d.SetValueWithoutNotify(j.get<int>());
                    return true;
                });
        r.Register<engine::EventSystem>("EventSystem").Field("pixelDragThreshold", &engine::EventSystem::pixelDragThreshold);

        // The host's widgets.
        auto bridge = r.Register<UILuaBridge>("UILuaBridge");
        // These two switches are plain members, while EnabledUpdatePerSecond has a setter and must
        // be changed through it.
        bridge.Field("EnabledUpdate", &UILuaBridge::EnabledUpdate).Field("EnabledFixedUpdate", &UILuaBridge::EnabledFixedUpdate);
        BoolProperty(bridge, "EnabledUpdatePerSecond", &UILuaBridge::EnabledUpdatePerSecond,
                     &UILuaBridge::SetEnabledUpdatePerSecond);
        r.Register<UIEventListener>("UIEventListener");
        auto tab = r.Register<Tab>("Tab");
        BoolProperty(tab, "interactable", &Tab::interactable, &Tab::SetInteractable);
        // isOn writes m_IsOn directly, so no Tab code runs when the data is applied, unlike
        // interactable above. onClick is the event Tab inherits from engine::Button, and
        // m_onClickCallBack is a second event of its own.
        tab.Field("isOn", &Tab::m_IsOn)
            .Reference("group", &Tab::m_Group)
            .Reference("targetGraphic", &Tab::targetGraphic)
            .Event("onClick", &engine::Button::onClick)
            .Event("m_onClickCallBack", &Tab::m_onClickCallBack);
        EnumField(tab, "transition", &Tab::transition, kTransitions);
        r.Register<TabGroup>("TabGroup");
        // Has no fields beyond the graphic ones it shares with the other images.
        auto base = r.Register<BaseImage>("BaseImage");
        GraphicFields(base);
        auto circle = r.Register<CircleImage>("CircleImage");
        GraphicFields(circle);
        // The getter writes the sprite's name while the setter expects a path to load, so copying
        // is given its own function that hands over the sprite itself and loads nothing. The key
        // "segements" follows the member's spelling, and data has to use it as it stands.
        circle.Field(
                  "sprite", [](const CircleImage& c) { return Json(c.sprite() ? c.sprite()->name : std::string()); },
                  [](CircleImage& c, const Json& j) {
                      if (!j.is_string()) return false;
                      // An empty string gives a null sprite here, which removes the current one.
                      c.SetSprite(LoadSprite(j.get<std::string>()));
                      return true;
                  })
            .CopyAs([](const CircleImage& from, CircleImage& to) { to.SetSprite(from.sprite()); })
            .Field("fillPercent", &CircleImage::fillPercent)
            .Field("fill", &CircleImage::fill)
            .Field("thickness", &CircleImage::thickness)
            .Field("segements", &CircleImage::segements);
        r.Register<UIEffect>("UIEffect")
            .Reference("mImage", &UIEffect::mImage)
            .Field("mFPS", &UIEffect::mFPS)
            .Field("mLoop", &UIEffect::mLoop)
            .Field("mDelayTime", &UIEffect::mDelayTime)
            .Field(
                "sprites",
                [](const UIEffect& e) {
                    // A null frame is written as an empty string, so the list keeps its length and
                    // later frames keep their places.
                    Json list = Json::array();
                    for (auto& s : e.mSprites) list.push_back(s ? s->name : std::string());
                    return list;
                },
                [](UIEffect& e, const Json& j) {
                    if (!j.is_array()) return false;
                    // Built aside and moved in only after the last entry has passed, so one bad
                    // entry leaves the old frames in place. Copying uses CopyAs to share the
                    // loaded sprites, for the same reason as in CircleImage.
                    std::vector<std::shared_ptr<engine::Sprite>> frames;
                    for (auto& p : j) {
                        if (!p.is_string()) return false;
                        // An empty path adds a null frame and is not skipped, which matches what
                        // the getter writes.
                        frames.push_back(LoadSprite(p.get<std::string>()));
                    }
                    e.mSprites = std::move(frames);
                    return true;
                })
            .CopyAs([](const UIEffect& from, UIEffect& to) { to.mSprites = from.mSprites; });
        auto progress = r.Register<ProgressBar>("ProgressBar");
        // The images as authored: the fill keeps its rectangle, from which
        // the bar measures its paddings when it wakes.
        progress.Field("aniTime", &ProgressBar::aniTime)
            .Reference("BackImage", &ProgressBar::_backImage)
            .Reference("FrontImage", &ProgressBar::_frontImage)
            .Reference("AniFrontImage", &ProgressBar::_aniFrontImage);
        // Takes the setter without animation, so a bar starts at its stored value and does not run
        // up to it.
        FloatProperty(progress, "value", &ProgressBar::Value, &ProgressBar::SetValueNoAnim);
        r.Register<Switch>("Switch")
            .Reference("checkImage", &Switch::checkImage)
            .Reference("uncheckImage", &Switch::uncheckImage)
            .Reference("switchImage", &Switch::switchImage)
            .Field("aniTime", &Switch::aniTime)
            .Field("switchOffset", &Switch::switchOffset)
            .Field("interactable", &Switch::interactable)
            .Field("enableAni", &Switch::enableAni)
            .Field(
                "isOn", [](const Switch& s) { return Json(s.IsOn()); },
                [](Switch& s, const Json& j) {
                    if (!j.is_boolean()) return false;
                    // Set without the animation, so the switch appears in its stored state at
                    // once.
                    s.SetIsOn_NoAni(j.get<bool>());
                    return true;
                });
        auto mask = r.Register<TextMask>("TextMask");
        mask.Field("speed", &TextMask::speed).Field("pause", &TextMask::pause);
        auto rich = r.Register<SuperText>("SuperText");
        // The text field added here goes through SuperText's SetText, which converts the markup it
        // is given. That is why copying needs the function below, which starts from the
        // unconverted text.
        TextFields(rich);
        // A copy shows the same markup, not its conversion run twice.
        rich.CopyAs([](const SuperText& from, SuperText& to) { to.SetText(from.OrignText()); });
        auto bound = r.Register<BoundText>("BoundText");
        // Gets the same text fields as SuperText but no copy function of its own.
        TextFields(bound);
        bound.Reference("textMask", &BoundText::textMask);
        r.Register<Panel_Bg>("Panel_Bg").Field("changeNum", &Panel_Bg::changeNum).Reference("img_bg", &Panel_Bg::img_bg);
        // bgType and effectType are registered by member pointer without a name table, unlike the
        // EnumField entries.
        r.Register<Panel_BgEffect>("Panel_BgEffect")
            .Field("bgType", &Panel_BgEffect::bgType)
            .Field("effectType", &Panel_BgEffect::effectType)
            .Reference("img_bg0", &Panel_BgEffect::img_bg0)
            .Reference("img_bg1", &Panel_BgEffect::img_bg1)
            .Reference("rt_leftEffectBg", &Panel_BgEffect::rt_leftEffectBg)
            .Reference("rt_rightEffectBg", &Panel_BgEffect::rt_rightEffectBg)
            .Reference("pfb_effect", &Panel_BgEffect::pfb_effect);
        auto color = r.Register<UIColor>("UIColor");
        color.Field(
            "EffectType", [](const UIColor& c) { return Json(c.EffectType()); },
            [](UIColor& c, const Json& j) {
                // EffectType is given as an integer, not by name, and goes through SetEffectType,
                // so the component can respond to the change. No range is checked here.
                if (!j.is_number_integer()) return false;
                c.SetEffectType(j.get<int>());
                return true;
            });
        // The value itself is unused; it only gives the static something to hold, so that the
        // registration runs as its initialiser.
        return true;
    }();
    (void)once;
}
