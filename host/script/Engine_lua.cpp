// Engine objects as scripts see them: scene objects, components (found and
// added by their registered type name), the clock, and the toolkit's basic
// controls.
#include <optional>
#include <string>

#include "engine/bundle/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/EventData.h"
#include "engine/ui/RectTransform.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/script/lua/Lua.h"

namespace {

// The component's registered type name, or for toolkit controls their kind.
std::string TypeNameOf(const engine::Component& c) {
    // The registry is asked first, so a toolkit control that is also registered goes by its
    // registered name, and its own typeName() is not consulted.
    if (const auto* info = engine::ComponentRegistry::Shared().FindFor(c)) return info->name;
    if (const auto* ui = dynamic_cast<const engine::UIBehaviour*>(&c)) return std::string(ui->typeName());
    // A component that is neither registered nor a toolkit control has an empty type name, which
    // is also what scripts then read from its typeName property.
    return {};
}

// Compares the one name TypeNameOf gives for a component with the wanted text, exactly and with
// case. With several matches the first in the object's component order wins; with none the result
// is null.
engine::Component* FindComponent(const engine::GameObject& obj, const std::string& type) {
    // A destroyed component can still be in the list, so it is passed over here; otherwise a
    // script could be handed one that is already dead.
    for (const auto& c : obj.components())
        if (!c->IsDestroyed() && TypeNameOf(*c) == type) return c.get();
    return nullptr;
}

}  // namespace

// Binds the engine types to one Lua state. Classes used as a base are registered ahead of those
// that name them: Component, then Transform, then RectTransform, and Graphic before Image and
// Text. Keep that order when adding a class. The lambdas capture no world or clock; they ask
// CurrentWorld() and Time() on each call, so a script works on whatever is current at that moment.
void RegisterEngineLua(lua_State* L) {
    lua::Class<engine::Component>(L, "Component")
        .Property("gameObject", [](engine::Component& c) { return c.gameObject(); })
        .Property("name", [](engine::Component& c) { return c.name(); })
        .Property("enabled", &engine::Component::enabled, &engine::Component::SetEnabled)
        .Property("typeName", [](engine::Component& c) { return TypeNameOf(c); });

    // Find exists twice: the static one searches the current world, while the method starts from
    // the object it is called on.
    lua::Class<engine::GameObject>(L, "GameObject")
        .Static("Find", [](const std::string& path) { return engine::CurrentWorld().Find(path); })
        .Static("Create",
                [](const std::string& name, engine::GameObject* parent) {
                    return engine::CurrentWorld().CreateObject(name, parent);
                })
        .Static("Destroy", [](engine::GameObject* obj) { engine::CurrentWorld().Destroy(obj); })
        .Property("name", &engine::GameObject::name, &engine::GameObject::SetName)
        // The layer cameras cull by (LayerManager's numbers); the selection
        // outline's camera sees only the objects a script puts on its layer.
        .Property(
            "layer", [](engine::GameObject& o) { return o.layer; },
            [](engine::GameObject& o, int layer) {
                // The check comes before the store, so a refused number leaves the old layer in
                // place. 0 and 31 are accepted; 32 raises "layer 32 is not 0 to 31" in the script.
                if (layer < 0 || layer > 31) throw lua::Error("layer " + std::to_string(layer) + " is not 0 to 31");
                o.layer = layer;
            })
        .Property("activeSelf", &engine::GameObject::activeSelf)
        .Property("activeInHierarchy", &engine::GameObject::activeInHierarchy)
        .Property("parent", &engine::GameObject::parent)
        .Method("SetActive", &engine::GameObject::SetActive)
        .Method("SetParent", [](engine::GameObject& self, engine::GameObject* parent) { self.SetParent(parent); })
        .Method("Find", [](engine::GameObject& self, const std::string& path) { return self.Find(path); })
        .Method("GetComponent",
                [](engine::GameObject& self, const std::string& type) { return FindComponent(self, type); })
        .Method("AddComponent", [](engine::GameObject& self, const std::string& type) -> engine::Component* {
            // Looks in the registry alone, unlike GetComponent, which also knows toolkit controls
            // by their own kind. A control that is not registered can therefore be found by name
            // but not added by it.
            const auto* info = engine::ComponentRegistry::Shared().Find(type);
            // A transform type is refused with the same error as an unknown name, so scripts
            // cannot add a second placement to an object this way.
            if (!info || info->isTransform) throw lua::Error("no component type \"" + type + "\"");
            return info->add(self);
        });

    // Placement of an object: its game object, parent, children by index or
    // path, positions, rotation and scale; a rectangle transform adds the
    // anchored placement.
    using engine::Transform;
    // World-space values are written through the Transform's setters, while localPosition,
    // localRotation and localScale are stored straight into its fields. SetParent's last argument
    // may be left out and then counts as true: SetParent(p) passes true, and SetParent(p, false)
    // passes false. Properties given a getter alone, such as lossyScale and childCount, have no
    // setter for scripts.
    lua::Class<Transform, engine::Component>(L, "Transform")
        .Property("parent", &Transform::parent)
        .Property("childCount", &Transform::childCount)
        .Method("GetChild", &Transform::GetChild)
        .Method("Find", [](Transform& t, const std::string& path) { return t.Find(path); })
        .Method("SetParent",
                [](Transform& t, Transform* parent, std::optional<bool> stays) { t.SetParent(parent, stays.value_or(true)); })
        .Property("position", &Transform::position, [](Transform& t, glm::vec3 p) { t.SetPosition(p); })
        .Property("localPosition", [](Transform& t) { return t.localPosition; },
                  [](Transform& t, glm::vec3 p) { t.localPosition = p; })
        .Property("localScale", [](Transform& t) { return t.localScale; }, [](Transform& t, glm::vec3 s) { t.localScale = s; })
        .Property("rotation", &Transform::rotation, [](Transform& t, glm::quat q) { t.SetRotation(q); })
        .Property("localRotation", [](Transform& t) { return t.localRotation; },
                  [](Transform& t, glm::quat q) { t.localRotation = q; })
        .Property("eulerAngles", &Transform::eulerAngles, [](Transform& t, glm::vec3 e) { t.SetEulerAngles(e); })
        .Property("localEulerAngles", &Transform::localEulerAngles,
                  [](Transform& t, glm::vec3 e) { t.SetLocalEulerAngles(e); })
        .Property("lossyScale", &Transform::lossyScale)
        .Method("TransformPoint", [](Transform& t, glm::vec3 p) { return t.TransformPoint(p); })
        .Method("InverseTransformPoint", [](Transform& t, glm::vec3 p) { return t.InverseTransformPoint(p); })
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling);
    using engine::RectTransform;
    // Has Transform as its base, so the members above need no repeating here. Writes go through
    // the setters, and rect has a getter alone: scripts change it by way of the anchors, offsets,
    // size and pivot.
    lua::Class<RectTransform, Transform>(L, "RectTransform")
        .Property("anchoredPosition", &RectTransform::anchoredPosition,
                  [](RectTransform& r, glm::vec2 v) { r.SetAnchoredPosition(v); })
        .Property("anchoredPosition3D", &RectTransform::anchoredPosition3D,
                  [](RectTransform& r, glm::vec3 v) { r.SetAnchoredPosition3D(v); })
        .Property("sizeDelta", &RectTransform::sizeDelta, [](RectTransform& r, glm::vec2 v) { r.SetSizeDelta(v); })
        .Property("pivot", &RectTransform::pivot, [](RectTransform& r, glm::vec2 v) { r.SetPivot(v); })
        .Property("anchorMin", &RectTransform::anchorMin, [](RectTransform& r, glm::vec2 v) { r.SetAnchorMin(v); })
        .Property("anchorMax", &RectTransform::anchorMax, [](RectTransform& r, glm::vec2 v) { r.SetAnchorMax(v); })
        .Property("offsetMin", &RectTransform::offsetMin, [](RectTransform& r, glm::vec2 v) { r.SetOffsetMin(v); })
        .Property("offsetMax", &RectTransform::offsetMax, [](RectTransform& r, glm::vec2 v) { r.SetOffsetMax(v); })
        .Property("rect", &RectTransform::rect);
    // Uses the same type and Lua name as the first GameObject registration, to add one more
    // property to that class. It stands here because the transform classes have been registered by
    // now.
    lua::Class<engine::GameObject>(L, "GameObject")
        .Property("transform", [](engine::GameObject& o) { return o.transform(); });

    // What pointer handlers receive (a copy the script may keep).
    using engine::PointerEventData;
    // The three pointer objects are held through references, which are unwrapped when the script
    // reads the property, not when the event is made. They have no setters.
    lua::Class<PointerEventData>(L, "PointerEventData")
        .Field("position", &PointerEventData::position)
        .Field("delta", &PointerEventData::delta)
        .Field("pressPosition", &PointerEventData::pressPosition)
        .Field("pointerId", &PointerEventData::pointerId)
        .Field("clickCount", &PointerEventData::clickCount)
        .Field("dragging", &PointerEventData::dragging)
        .Property("pointerEnter", [](PointerEventData& d) { return d.pointerEnter.get(); })
        .Property("pointerPress", [](PointerEventData& d) { return d.pointerPress.get(); })
        .Property("pointerDrag", [](PointerEventData& d) { return d.pointerDrag.get(); });
    // The template arguments are what a listener receives. Event types with different arguments
    // are unrelated C++ types, so each needs a registration and a Lua name of its own; an event
    // with a new argument type needs another line here.
    lua::glue::RegisterEvent<>(L, "UIEvent");
    lua::glue::RegisterEvent<float>(L, "UIEventFloat");
    lua::glue::RegisterEvent<bool>(L, "UIEventBool");
    lua::glue::RegisterEvent<int>(L, "UIEventInt");
    lua::glue::RegisterEvent<std::string>(L, "UIEventString");

    // Colours as four numbers from 0 to 1 (alpha may be left out).
    lua::Class<engine::Graphic, engine::Component>(L, "Graphic")
        .Method("SetColor",
                [](engine::Graphic& g, float r, float gr, float b, std::optional<float> a) {
                    // A missing alpha means opaque, not unchanged: SetColor(1, 0, 0) on a graphic
                    // at alpha 0.5 passes (1, 0, 0, 1). To keep the alpha, a script has to pass
                    // it.
                    g.SetColor(engine::Color(r, gr, b, a.value_or(1.0f)));
                })
        .Property("alpha", [](engine::Graphic& g) { return g.color().a; }, [](engine::Graphic& g, float a) {
            // Works on a copy and hands the whole colour back through SetColor, so the graphic
            // learns of the change. Setting alpha to 0.5 on (0.2, 0.4, 0.6, 1) passes (0.2, 0.4,
            // 0.6, 0.5).
            engine::Color c = g.color();
            c.a = a;
            g.SetColor(c);
        });
    // Adds no members; registering it gives the type a Lua class with Graphic as its base, and so
    // SetColor and alpha.
    lua::Class<engine::Image, engine::Graphic>(L, "Image");
    lua::Class<engine::Text, engine::Graphic>(L, "Text")
        .Property("text", [](engine::Text& t) { return t.text(); }, [](engine::Text& t, std::string s) {
            t.SetText(std::move(s));
        });
    // Its base is Component, not Graphic, so colour is set on the button's graphic and not on the
    // button.
    lua::Class<engine::Button, engine::Component>(L, "Button")
        // The listener carries its function, so recycling a panel finds it.
        .Method("AddClick",
                [](engine::Button& b, lua::Function fn) {
                    // The function is captured for the call and also passed along as the
                    // listener's owner object. The returned id is what RemoveClick takes, so a
                    // script that wants to unsubscribe must keep it.
                    return b.onClick.AddListener([fn] { fn(); }, std::make_shared<lua::Function>(fn));
                })
        .Method("RemoveClick", [](engine::Button& b, int id) { return b.onClick.RemoveListener(id); })
        .Method("Click", [](engine::Button& b) { b.onClick.Invoke(); });
    // Numbers from scripts go to SetValue as they are; no range is checked at this level.
    lua::Class<engine::Slider, engine::Component>(L, "Slider")
        .Property("value", &engine::Slider::value, &engine::Slider::SetValue);

    // The clock: Time.time (game), deltaTime, fixedTime, unscaledTime, frameCount.
    lua::Class<engine::TimeState>(L, "Time")
        .StaticProperty("time", [] { return engine::Time().time; })
        .StaticProperty("deltaTime", [] { return engine::Time().deltaTime; })
        .StaticProperty("fixedTime", [] { return engine::Time().fixedTime; })
        .StaticProperty("unscaledTime", [] { return engine::Time().unscaledTime; })
        .StaticProperty("realtimeSinceStartup", [] { return engine::Time().realtimeSinceStartup; })
        .StaticProperty("frameCount", [] { return static_cast<double>(engine::Time().frameCount); })
        .StaticProperty("timeScale", [] { return engine::Time().timeScale; },
                        [](double s) { engine::Time().timeScale = s < 0 ? 0 : s; });
}
