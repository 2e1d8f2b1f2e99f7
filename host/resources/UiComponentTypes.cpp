/*
 * Describes the UI components to the shared component registry, so that object templates can name
 * them and set their fields. Each field pairs a getter that produces JSON with a setter that
 * checks the JSON type, applies the value through the component and returns false when it refuses
 * the value. Plain data members are registered by member pointer instead. Enums travel as names,
 * looked up in tables whose index is the enum's number. The whole registration runs once per
 * process, and sprite paths need the resource manager only when a field is applied, not when it is
 * registered.
 */
#include "host/resources/UiComponentTypes.h"

#include "engine/bundle/ComponentFields.h"
#include "engine/bundle/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "host/resources/ResourceManager.h"

namespace {

// The text anchors by name, in the toolkit's order.
constexpr const char* kTextAnchorNames[9] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                             "MiddleLeft", "MiddleCenter", "MiddleRight",
                                             "LowerLeft",  "LowerCenter",  "LowerRight"};

using Json = nlohmann::json;

using engine::fields::GraphicFields;

// A value that does not convert throws Json::exception, which becomes a plain false here, so one
// malformed template field is refused like any other wrong type.
bool ReadVec2(const Json& j, glm::vec2& v) {
    try {
        v = j.get<glm::vec2>();
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

// A RectTransform field read through its getter and written through its setter.
void RectField(engine::ComponentRegistry::Builder<engine::RectTransform>& b, const char* name,
               glm::vec2 (engine::RectTransform::*get)() const, void (engine::RectTransform::*set)(glm::vec2)) {
    // The member pointers are captured by value, so the lambdas do not depend on this function's
    // parameters after it returns.
    b.Field(
        name, [get](const engine::RectTransform& t) { return Json((t.*get)()); },
        [set](engine::RectTransform& t, const Json& j) {
            glm::vec2 v;
            // The setter runs only after a successful read, so a refused value leaves the
            // transform as it was.
            if (!ReadVec2(j, v)) return false;
            (t.*set)(v);
            return true;
        });
}

// Indexed by the numeric value of Image::Type in both directions: the order must follow the enum,
// and the search loop's bound of 4 must follow the number of names.
const char* kImageTypes[] = {"Simple", "Sliced", "Tiled", "Filled"};

}  // namespace

void RegisterUiComponentTypes() {
    // The initializer of a local static runs once, even with concurrent callers, so calling this
    // again registers nothing twice.
    static const bool once = [] {
        auto& r = engine::ComponentRegistry::Shared();
        // The builder is kept in a variable because RectField takes it by reference and adds one
        // field per call.
        auto rect = r.Register<engine::RectTransform>("RectTransform");
        RectField(rect, "anchorMin", &engine::RectTransform::anchorMin, &engine::RectTransform::SetAnchorMin);
        RectField(rect, "anchorMax", &engine::RectTransform::anchorMax, &engine::RectTransform::SetAnchorMax);
        RectField(rect, "pivot", &engine::RectTransform::pivot, &engine::RectTransform::SetPivot);
        RectField(rect, "sizeDelta", &engine::RectTransform::sizeDelta, &engine::RectTransform::SetSizeDelta);
        RectField(rect, "anchoredPosition", &engine::RectTransform::anchoredPosition,
                  &engine::RectTransform::SetAnchoredPosition);

        auto image = r.Register<engine::Image>("Image");
        // The same helper serves the RawImage and Text builders below, so a change to it reaches
        // all three types.
        GraphicFields(image);
        image
            .Field(
                "sprite", [](const engine::Image& i) { return Json(i.sprite() ? i.sprite()->name : std::string()); },
                [](engine::Image& i, const Json& j) {
                    if (!j.is_string()) return false;
                    const std::string path = j.get<std::string>();
                    // An empty path counts as accepted and leaves the present sprite alone; it
                    // does not clear it. The getter writes an empty string for an image without a
                    // sprite, so that output can be read back.
                    if (path.empty()) return true;
                    auto* rm = ResourceManager::Instance();
                    // Without a resource manager the sprite becomes null and the field still
                    // counts as applied.
                    i.SetSprite(rm ? rm->LoadSprite(path) : nullptr);
                    return true;
                })
            // A copy of a live image keeps its very sprite, not one loaded again by name.
            .CopyAs([](const engine::Image& from, engine::Image& to) { to.SetSprite(from.sprite()); })
            .Field(
                "imageType", [](const engine::Image& i) { return Json(kImageTypes[static_cast<int>(i.type)]); },
                [](engine::Image& i, const Json& j) {
                    if (!j.is_string()) return false;
                    // The match is exact and case-sensitive: "Tiled" is found at k = 2 and stored
                    // as type 2, while "tiled" runs through the loop, is refused and leaves the
                    // type unchanged.
                    for (int k = 0; k < 4; ++k)
                        if (j.get<std::string>() == kImageTypes[k]) {
                            i.type = static_cast<engine::Image::Type>(k);
                            return true;
                        }
                    return false;
                })
            .Field("preserveAspect", &engine::Image::preserveAspect)
            .Field(
                "fillAmount", [](const engine::Image& i) { return Json(i.fillAmount()); },
                [](engine::Image& i, const Json& j) {
                    // is_number accepts integers as well as fractions, so a template may write 1
                    // or 0.5.
                    if (!j.is_number()) return false;
                    i.SetFillAmount(j.get<float>());
                    return true;
                });
        auto raw = r.Register<engine::RawImage>("RawImage");
        // A raw image gets no field of its own here, just those the shared helper declares.
        GraphicFields(raw);
        r.Register<engine::Button>("Button")
            .Field(
                "interactable", [](const engine::Button& b) { return Json(b.interactable()); },
                [](engine::Button& b, const Json& j) {
                    // Only a JSON true or false passes; 1 or "true" is refused and the button
                    // keeps its state.
                    if (!j.is_boolean()) return false;
                    b.SetInteractable(j.get<bool>());
                    return true;
                })
            .Event("onClick", &engine::Button::onClick);
        auto text = r.Register<engine::Text>("Text");
        GraphicFields(text);
        text.Field(
                "text", [](const engine::Text& t) { return Json(t.text()); },
                [](engine::Text& t, const Json& j) {
                    if (!j.is_string()) return false;
                    t.SetText(j.get<std::string>());
                    return true;
                })
            .Field("fontSize", &engine::Text::fontSize)
            // By name ("MiddleCenter") or by number, upper left (0) to lower
            // right (8), as the toolkit numbers them.
            .Field(
                "alignment", [](const engine::Text& t) { return Json(kTextAnchorNames[static_cast<int>(t.alignment)]); },
                [](engine::Text& t, const Json& j) {
                    // Integers are handled first, and the range check keeps the cast within the
                    // name table the getter indexes: 4 gives "MiddleCenter", 9 is refused. A
                    // number written as 4.0 is neither an integer nor a string to the JSON
                    // library, so it is refused too.
                    if (j.is_number_integer()) {
                        const int n = j.get<int>();
                        if (n < 0 || n > 8) return false;
                        t.alignment = static_cast<engine::TextAnchor>(n);
                        return true;
                    }
                    if (!j.is_string()) return false;
                    // The reverse of the getter's lookup: "LowerLeft" is found at index 6 and
                    // becomes anchor 6.
                    for (int i = 0; i < 9; ++i)
                        if (j.get<std::string>() == kTextAnchorNames[i]) {
                            t.alignment = static_cast<engine::TextAnchor>(i);
                            return true;
                        }
                    return false;
                });
        // A slider's fill and handle are wired in its template, or by whoever
        // knows the screen (the loading screen uses its child "Fill"); its
        // value-changed calls get the new value.
        r.Register<engine::Slider>("Slider")
            .Field("minValue", &engine::Slider::minValue)
            .Field("maxValue", &engine::Slider::maxValue)
            .Field("wholeNumbers", &engine::Slider::wholeNumbers)
            .Reference("fillRect", &engine::Slider::fillRect)
            .Reference("handleRect", &engine::Slider::handleRect)
            .Event("onValueChanged", &engine::Slider::onValueChanged)
            .Field(
                "value", [](const engine::Slider& sl) { return Json(sl.value()); },
                [](engine::Slider& sl, const Json& j) {
                    if (!j.is_number()) return false;
                    // The setter without notification is used because filling in a template is not
                    // a change that onValueChanged listeners should hear about.
                    sl.SetValueWithoutNotify(j.get<float>());
                    return true;
                });
        r.Register<engine::Canvas>("Canvas").Field("sortingOrder", &engine::Canvas::sortingOrder);
        // Registered without fields: the type name is all a template gives.
        r.Register<engine::CanvasScaler>("CanvasScaler");
        // Pointer events reach a canvas's graphics only through one of these.
        r.Register<engine::GraphicRaycaster>("GraphicRaycaster");
        return true;
    }();
    (void)once;
}
