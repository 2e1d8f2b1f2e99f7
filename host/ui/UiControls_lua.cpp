// The host's widgets and the rest of the toolkit's controls as scripts
// reach them: the properties and operations the panels use.
#include <memory>
#include <string>

#include "engine/render/Camera.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Toggle.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/script/lua/Lua.h"
#include "host/ui/CircleImage.h"
#include "host/ui/PanelEffects.h"
#include "host/ui/ProgressBar.h"
#include "host/ui/SuperText.h"
#include "host/ui/Switch.h"
#include "host/ui/Tab.h"
#include "host/ui/TextMask.h"
#include "host/ui/UIEffect.h"
#include "host/ui/UiControlTypes.h"

namespace {
template <class T>
engine::Image* ImageOf(const engine::Ref<T>& r) {
    return r.get();
}
}  // namespace

// Each lua::Class call binds one C++ type to a script name, with its base as the second template
// argument, so CircleImage builds on what BaseImage binds. Field ties a name to a data member with
// no setter in between. Property goes through functions, and one given only a getter cannot be
// assigned. Lambdas step in where a member needs more than storing: a characterLimit of -5 is kept
// as 0. They also return by value, so a script gets a copy of a text, not a reference into the
// widget.
void RegisterUiControlsLua(lua_State* L) {
    // The call may be repeated, so setting up a second lua_State passes through here without
    // registering the template names twice.
    RegisterUiControlTypes();
    using engine::Component;

    // EventOf receives the event together with the toggle that holds it. There is no setter, so
    // scripts work with the event but cannot put another in its place. SetIsOnWithoutNotify lets a
    // script bring the toggle in line with its own state without setting off its own handler.
    lua::Class<engine::Toggle, Component>(L, "Toggle")
        .Property("isOn", &engine::Toggle::isOn, &engine::Toggle::SetIsOn)
        .Property("interactable", &engine::Toggle::interactable, &engine::Toggle::SetInteractable)
        .Property("onValueChanged", [](engine::Toggle& t) { return lua::glue::EventOf(t, t.onValueChanged); })
        .Method("SetIsOnWithoutNotify", &engine::Toggle::SetIsOnWithoutNotify);
    // A name field: its text (writing it raises onValueChanged, as typing
    // does), the end of an edit, and the limit on its length.
    lua::Class<engine::InputField, Component>(L, "InputField")
        .Property("text", [](engine::InputField& f) { return f.text(); },
                  [](engine::InputField& f, std::string s) { f.SetText(std::move(s)); })
        .Property("characterLimit", [](engine::InputField& f) { return f.characterLimit; },
                  [](engine::InputField& f, int n) { f.characterLimit = n < 0 ? 0 : n; })
        .Property("interactable", &engine::InputField::interactable, &engine::InputField::SetInteractable)
        .Property("isFocused", &engine::InputField::isFocused)
        .Property("onValueChanged", [](engine::InputField& f) { return lua::glue::EventOf(f, f.onValueChanged); })
        .Property("onEndEdit", [](engine::InputField& f) { return lua::glue::EventOf(f, f.onEndEdit); })
        .Method("SetTextWithoutNotify", [](engine::InputField& f, std::string s) { f.SetTextWithoutNotify(std::move(s)); })
        .Method("ActivateInputField", &engine::InputField::ActivateInputField)
        .Method("DeactivateInputField", &engine::InputField::DeactivateInputField);
    // A choice among options: the chosen index (0-based; writing it raises
    // onValueChanged) and the options' texts.
    lua::Class<engine::Dropdown, Component>(L, "Dropdown")
        .Property("value", &engine::Dropdown::value, &engine::Dropdown::SetValue)
        .Property("interactable", &engine::Dropdown::interactable, &engine::Dropdown::SetInteractable)
        .Property("options",
                  [](engine::Dropdown& d) {
                      // Builds a new list of the texts in option order, so texts[0] belongs to
                      // value 0. Changing that list leaves the dropdown as it was; AddOptions and
                      // ClearOptions are the way to alter the options.
                      std::vector<std::string> texts;
                      for (auto& o : d.options) texts.push_back(o.text);
                      return texts;
                  })
        .Property("onValueChanged", [](engine::Dropdown& d) { return lua::glue::EventOf(d, d.onValueChanged); })
        .Method("SetValueWithoutNotify", &engine::Dropdown::SetValueWithoutNotify)
        .Method("AddOptions", [](engine::Dropdown& d, std::vector<std::string> texts) { d.AddOptions(texts); })
        .Method("ClearOptions", &engine::Dropdown::ClearOptions)
        .Method("RefreshShownValue", &engine::Dropdown::RefreshShownValue)
        .Method("Show", &engine::Dropdown::Show)
        .Method("Hide", &engine::Dropdown::Hide)
        .Property("IsExpanded", &engine::Dropdown::IsExpanded);
    // The axis switches and inertia are bare members, while positions and scrollbars go through
    // setters. The two scrollbar properties are the script side of linking objects, since a
    // template's plain values cannot name another object.
    lua::Class<engine::ScrollRect, Component>(L, "ScrollRect")
        .Field("horizontal", &engine::ScrollRect::horizontal)
        .Field("vertical", &engine::ScrollRect::vertical)
        .Field("inertia", &engine::ScrollRect::inertia)
        .Property("verticalNormalizedPosition", &engine::ScrollRect::verticalNormalizedPosition,
                  &engine::ScrollRect::SetVerticalNormalizedPosition)
        .Property("horizontalNormalizedPosition", &engine::ScrollRect::horizontalNormalizedPosition,
                  &engine::ScrollRect::SetHorizontalNormalizedPosition)
        .Property("verticalScrollbar", &engine::ScrollRect::verticalScrollbar, &engine::ScrollRect::SetVerticalScrollbar)
        .Property("horizontalScrollbar", &engine::ScrollRect::horizontalScrollbar,
                  &engine::ScrollRect::SetHorizontalScrollbar)
        .Method("StopMovement", &engine::ScrollRect::StopMovement);
    lua::Class<engine::Scrollbar, Component>(L, "Scrollbar")
        .Property("value", &engine::Scrollbar::value, &engine::Scrollbar::SetValue)
        .Property("size", &engine::Scrollbar::size, &engine::Scrollbar::SetSize)
        .Property("onValueChanged", [](engine::Scrollbar& b) { return lua::glue::EventOf(b, b.onValueChanged); });
    // Sprites travel as shared_ptr, so a script and an image can hold the same sprite together.
    // The setter takes its own copy of the pointer and moves it on.
    lua::Class<engine::Image, engine::Graphic>(L, "Image")
        .Property("sprite", [](engine::Image& i) { return i.sprite(); },
                  [](engine::Image& i, std::shared_ptr<engine::Sprite> s) { i.SetSprite(std::move(s)); })
        .Property("fillAmount", &engine::Image::fillAmount, &engine::Image::SetFillAmount);

    // Script names differ from the C++ ones here: writing isOn calls Tab::Set, and onClickCallBack
    // reaches m_onClickCallBack. It is a separate event from onClick, so a handler added to one is
    // not added to the other.
    lua::Class<Tab, Component>(L, "Tab")
        .Property("isOn", &Tab::isOn, &Tab::Set)
        .Property("group", &Tab::group, &Tab::SetGroup)
        .Property("interactable", &Tab::interactable, &Tab::SetInteractable)
        .Property("onClickCallBack", [](Tab& t) { return lua::glue::EventOf(t, t.m_onClickCallBack); })
        .Property("onClick", [](Tab& t) { return lua::glue::EventOf(t, t.onClick); })
        .Method("OnSelected", &Tab::OnSelected)
        .Method("OnUnSelected", &Tab::OnUnSelected)
        .Method("OnPointerClick",
                [](Tab& t, std::shared_ptr<engine::PointerEventData> e) {
                    // OnPointerClick takes a reference, so nil from a script needs an object to
                    // stand behind it. This blank event, built with a null argument, fills that
                    // role and lives only until the call returns; a handler must not keep its
                    // address.
                    engine::PointerEventData d(nullptr);
                    t.OnPointerClick(e ? *e : d);
                })
        .Method("OnSubmit", [](Tab& t) {
            // Scripts call OnSubmit with no argument; the blank event exists only for this call,
            // as in OnPointerClick.
            engine::BaseEventData d(nullptr);
            t.OnSubmit(d);
        });
    lua::Class<TabGroup, Component>(L, "TabGroup")
        .Method("NotifyTabOn", &TabGroup::NotifyTabOn)
        .Method("SelectTab", &TabGroup::SelectTab)
        .Method("UnSelectTab", &TabGroup::UnSelectTab)
        .Method("RegisterTab", &TabGroup::RegisterTab)
        .Method("UnregisterTab", &TabGroup::UnregisterTab)
        .Method("AnyTabsOn", &TabGroup::AnyTabsOn)
        .Method("Clear", &TabGroup::Clear);

    // The base is Graphic, not Image, so fillAmount is not among the properties of BaseImage or
    // CircleImage. The layout figures, from preferredWidth to layoutPriority, have getters only:
    // scripts can read them but not override them.
    lua::Class<BaseImage, engine::Graphic>(L, "BaseImage")
        .Property("sprite", [](BaseImage& i) { return i.sprite(); },
                  [](BaseImage& i, std::shared_ptr<engine::Sprite> s) { i.SetSprite(std::move(s)); })
        .Property("overrideSprite", [](BaseImage& i) { return i.overrideSprite(); },
                  [](BaseImage& i, std::shared_ptr<engine::Sprite> s) { i.SetOverrideSprite(std::move(s)); })
        .Property("preferredWidth", &BaseImage::preferredWidth)
        .Property("preferredHeight", &BaseImage::preferredHeight)
        .Property("minWidth", &BaseImage::minWidth)
        .Property("minHeight", &BaseImage::minHeight)
        .Property("flexibleWidth", &BaseImage::flexibleWidth)
        .Property("flexibleHeight", &BaseImage::flexibleHeight)
        .Property("layoutPriority", &BaseImage::layoutPriority);
    // The shape settings are plain members, so each write also calls SetVerticesDirty. Without it
    // the mesh would keep the old shape until something else marked it dirty, which is why these
    // are not bound with Field.
    lua::Class<CircleImage, BaseImage>(L, "CircleImage")
        .Property("fillPercent", [](CircleImage& c) { return c.fillPercent; },
                  [](CircleImage& c, float v) { c.fillPercent = v; c.SetVerticesDirty(); })
        .Property("fill", [](CircleImage& c) { return c.fill; }, [](CircleImage& c, bool v) { c.fill = v; c.SetVerticesDirty(); })
        .Property("thickness", [](CircleImage& c) { return c.thickness; },
                  [](CircleImage& c, float v) { c.thickness = v; c.SetVerticesDirty(); })
        .Property("segements", [](CircleImage& c) { return c.segements; },
                  [](CircleImage& c, int v) { c.segements = v; c.SetVerticesDirty(); })
        .Method("IsRaycastLocationValid",
                [](CircleImage& c, glm::vec2 p, engine::Camera* cam) { return c.IsRaycastLocationValid(p, cam); });

    // Both mFPS and framesPerSecond are offered, but they are not written alike: mFPS stores
    // straight into the member, while framesPerSecond runs SetFramesPerSecond. Code placed in that
    // setter is therefore skipped by scripts that write mFPS.
    lua::Class<UIEffect, Component>(L, "UIEffect")
        .Field("mDelta", &UIEffect::mDelta)
        .Field("mIndex", &UIEffect::mIndex)
        .Field("mFPS", &UIEffect::mFPS)
        .Field("mLoop", &UIEffect::mLoop)
        .Field("mDelayTime", &UIEffect::mDelayTime)
        .Field("mSprites", &UIEffect::mSprites)
        .Property("mImage", [](UIEffect& e) { return e.mImage.get(); })
        .Property("mComplete", [](UIEffect& e) { return e.mComplete; })
        .Property("framesPerSecond", &UIEffect::framesPerSecond, &UIEffect::SetFramesPerSecond)
        .Method("Reset", &UIEffect::Reset);

    // Value and ValueNoAnim share one getter and differ only in the setter, so reading either
    // gives the same number. MaxValue has no setter of its own here.
    lua::Class<ProgressBar, Component>(L, "ProgressBar")
        .Field("aniTime", &ProgressBar::aniTime)
        .Property("mComplete", [](ProgressBar& p) { return p.mComplete; })
        .Property("Value", &ProgressBar::Value, &ProgressBar::SetValue)
        .Property("ValueNoAnim", &ProgressBar::Value, &ProgressBar::SetValueNoAnim)
        .Property("MaxValue", &ProgressBar::MaxValue)
        .Property("ProgressValue", &ProgressBar::ProgressValue, &ProgressBar::SetProgressValue)
        .Property("BackImage", &ProgressBar::BackImage, &ProgressBar::SetBackImage)
        .Property("FrontImage", &ProgressBar::FrontImage, &ProgressBar::SetFrontImage)
        .Property("AniFrontImage", &ProgressBar::AniFrontImage, &ProgressBar::SetAniFrontImage);

    // The images are stored as Ref but cross to Lua as raw pointers. RefAs is called on the image
    // itself, so nil must be caught first; it becomes an empty Ref, which unlinks the image.
    // Unlike the EventOf events, onSwitch is a whole delegate: assigning it replaces what was
    // there. IsOn and IsOn_NoAni read alike and differ in the setter they run.
    lua::Class<Switch, Component>(L, "Switch")
        .Property("onSwitch", [](Switch& s) { return s.onSwitch; }, [](Switch& s, OnSwitchDelegate d) { s.onSwitch = std::move(d); })
        .Property("checkImage", [](Switch& s) { return s.checkImage.get(); },
                  [](Switch& s, engine::Image* i) { s.checkImage = i ? i->RefAs<engine::Image>() : engine::Ref<engine::Image>(); })
        .Property("uncheckImage", [](Switch& s) { return s.uncheckImage.get(); },
                  [](Switch& s, engine::Image* i) { s.uncheckImage = i ? i->RefAs<engine::Image>() : engine::Ref<engine::Image>(); })
        .Property("switchImage", [](Switch& s) { return s.switchImage.get(); },
                  [](Switch& s, engine::Image* i) { s.switchImage = i ? i->RefAs<engine::Image>() : engine::Ref<engine::Image>(); })
        .Field("aniTime", &Switch::aniTime)
        .Field("switchOffset", &Switch::switchOffset)
        .Field("interactable", &Switch::interactable)
        .Field("enableAni", &Switch::enableAni)
        .Property("IsOn", &Switch::IsOn, &Switch::SetIsOn)
        .Property("IsOn_NoAni", &Switch::IsOn, &Switch::SetIsOn_NoAni);

    // Assigning onSpeedEnd replaces the stored callback, as with onSwitch. Only speed and pause
    // are written directly; ReqInit, speaking and text run their setters.
    lua::Class<TextMask, engine::Graphic>(L, "TextMask")
        .Property("onSpeedEnd", [](TextMask& m) { return m.onSpeedEnd; },
                  [](TextMask& m, OnSpeakEndFunc d) { m.onSpeedEnd = std::move(d); })
        .Field("speed", &TextMask::speed)
        .Field("pause", &TextMask::pause)
        .Property("ReqInit", &TextMask::ReqInit, &TextMask::SetReqInit)
        .Property("speaking", &TextMask::speaking, &TextMask::SetSpeaking)
        .Property("text", &TextMask::text, &TextMask::SetText)
        .Method("speak", &TextMask::speak)
        .Method("initMask", &TextMask::initMask);

    // text is bound here as well so that reads and writes are resolved on SuperText rather than on
    // Text. onHrefClick swaps the whole shared event, so a handler added to the old one stays with
    // the old one. The pointer methods ignore nil, whereas OnPointerClick on Tab goes ahead with a
    // blank event.
    lua::Class<SuperText, engine::Text>(L, "SuperText")
        .Property("text", [](SuperText& t) { return t.text(); }, [](SuperText& t, std::string s) { t.SetText(std::move(s)); })
        .Property("OrignText", [](SuperText& t) { return t.OrignText(); })
        .Property("onHrefClick", [](SuperText& t) { return t.m_OnHrefClick; },
                  [](SuperText& t, std::shared_ptr<HrefClickEvent> e) { t.m_OnHrefClick = std::move(e); })
        .Method("SetVerticesDirty", [](SuperText& t) { t.SetVerticesDirty(); })
        .Method("OnPointerDown", [](SuperText& t, std::shared_ptr<engine::PointerEventData> e) { if (e) t.OnPointerDown(*e); })
        .Method("OnPointerUp", [](SuperText& t, std::shared_ptr<engine::PointerEventData> e) { if (e) t.OnPointerUp(*e); });
    lua::Class<BoundText, engine::Text>(L, "BoundText")
        .Property("TextBounds",
                  [](BoundText& t) {
                      std::vector<engine::Rect> out;
                      // MinMax takes two corners, not a position and a size: bounds from (10, 20)
                      // to (50, 32) give a rectangle 40 wide and 12 high. The list is a snapshot
                      // and does not follow later changes of the text.
                      for (auto& b : t.TextBounds()) out.push_back(engine::Rect::MinMax({b.xMin(), b.yMin()}, {b.xMax(), b.yMax()}));
                      return out;
                  })
        .Property("textMask", [](BoundText& t) { return t.textMask.get(); },
                  [](BoundText& t, TextMask* m) { t.textMask = m ? m->RefAs<TextMask>() : engine::Ref<TextMask>(); });

    lua::Class<Panel_Bg, Component>(L, "Panel_Bg")
        .Method("ChangeEffect0", &Panel_Bg::ChangeEffect0)
        .Method("ChangeEffect1", &Panel_Bg::ChangeEffect1)
        .Method("SetDefaultMat", &Panel_Bg::SetDefaultMat);
    // effectType is a bare member, so writing it runs no code at that moment.
    lua::Class<Panel_BgEffect, Component>(L, "Panel_BgEffect").Field("effectType", &Panel_BgEffect::effectType);
    // Here the write goes through SetEffectType, unlike the similar field of Panel_BgEffect.
    lua::Class<UIColor, Component>(L, "UIColor").Property("EffectType", &UIColor::EffectType, &UIColor::SetEffectType);
}
