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
#include "host/script/LuaRegistry.h"
#include "host/script/lua/Lua.h"

namespace {

// The component's registered type name, or for toolkit controls their kind.
std::string TypeNameOf(const engine::Component& c) {
    if (const auto* info = engine::ComponentRegistry::Shared().FindFor(c)) return info->name;
    if (const auto* ui = dynamic_cast<const engine::UIBehaviour*>(&c)) return std::string(ui->typeName());
    return {};
}

engine::Component* FindComponent(const engine::GameObject& obj, const std::string& type) {
    for (const auto& c : obj.components())
        if (!c->IsDestroyed() && TypeNameOf(*c) == type) return c.get();
    return nullptr;
}

}  // namespace

void RegisterEngineLua(lua_State* L) {
    lua::Class<engine::Component>(L, "Component")
        .Property("gameObject", [](engine::Component& c) { return c.gameObject(); })
        .Property("name", [](engine::Component& c) { return c.name(); })
        .Property("enabled", &engine::Component::enabled, &engine::Component::SetEnabled)
        .Property("typeName", [](engine::Component& c) { return TypeNameOf(c); });

    lua::Class<engine::GameObject>(L, "GameObject")
        .Static("Find", [](const std::string& path) { return engine::CurrentWorld().Find(path); })
        .Static("Create",
                [](const std::string& name, engine::GameObject* parent) {
                    return engine::CurrentWorld().CreateObject(name, parent);
                })
        .Static("Destroy", [](engine::GameObject* obj) { engine::CurrentWorld().Destroy(obj); })
        .Property("name", &engine::GameObject::name, &engine::GameObject::SetName)
        .Property("activeSelf", &engine::GameObject::activeSelf)
        .Property("activeInHierarchy", &engine::GameObject::activeInHierarchy)
        .Property("parent", &engine::GameObject::parent)
        .Method("SetActive", &engine::GameObject::SetActive)
        .Method("SetParent", [](engine::GameObject& self, engine::GameObject* parent) { self.SetParent(parent); })
        .Method("Find", [](engine::GameObject& self, const std::string& path) { return self.Find(path); })
        .Method("GetComponent",
                [](engine::GameObject& self, const std::string& type) { return FindComponent(self, type); })
        .Method("AddComponent", [](engine::GameObject& self, const std::string& type) -> engine::Component* {
            const auto* info = engine::ComponentRegistry::Shared().Find(type);
            if (!info || info->isTransform) throw lua::Error("no component type \"" + type + "\"");
            return info->add(self);
        });

    // Colours as four numbers from 0 to 1 (alpha may be left out).
    lua::Class<engine::Graphic, engine::Component>(L, "Graphic")
        .Method("SetColor",
                [](engine::Graphic& g, float r, float gr, float b, std::optional<float> a) {
                    g.SetColor(engine::Color(r, gr, b, a.value_or(1.0f)));
                })
        .Property("alpha", [](engine::Graphic& g) { return g.color().a; }, [](engine::Graphic& g, float a) {
            engine::Color c = g.color();
            c.a = a;
            g.SetColor(c);
        });
    lua::Class<engine::Image, engine::Graphic>(L, "Image");
    lua::Class<engine::Text, engine::Graphic>(L, "Text")
        .Property("text", [](engine::Text& t) { return t.text(); }, [](engine::Text& t, std::string s) {
            t.SetText(std::move(s));
        });
    lua::Class<engine::Button, engine::Component>(L, "Button")
        .Method("AddClick", [](engine::Button& b, lua::Function fn) { return b.onClick.AddListener([fn] { fn(); }); })
        .Method("RemoveClick", [](engine::Button& b, int id) { return b.onClick.RemoveListener(id); })
        .Method("Click", [](engine::Button& b) { b.onClick.Invoke(); });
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
