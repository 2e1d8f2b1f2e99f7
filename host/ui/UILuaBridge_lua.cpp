/*
 * Binds the panel bridge and the UI event listener to Lua. RegisterUILuaBridgeLua declares both
 * classes on one Lua state, after which script calls land in small lambdas that fill in left-out
 * arguments and forward to the C++ members. Calls from the panel to the script go the other way,
 * through the script function named by kUILuaBridgeInvoke; the bound Invoke takes that same route,
 * so Lua can raise a panel event just as C++ does.
 */
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "host/script/LuaBridge.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaHost.h"
#include "host/script/LuaRegistry.h"
#include "host/script/lua/Lua.h"
#include "host/ui/UIEventListener.h"
#include "host/ui/UILuaBridge.h"

namespace {

// A handler field of the listener, read and written as a Lua function.
template <VoidDelegate UIEventListener::*F>
auto Handler() {
    // The getter returns a copy of the delegate and the setter replaces the whole field, so
    // assigning from Lua drops the handler that was there instead of adding to it. F is a template
    // argument, so neither lambda captures anything.
    return std::make_pair([](UIEventListener& l) { return l.*F; }, [](UIEventListener& l, VoidDelegate d) { l.*F = std::move(d); });
}

// The field is fixed at compile time while the Lua name is a separate string, so the two must be
// kept in step by hand at each call.
template <VoidDelegate UIEventListener::*F>
void AddHandler(lua::Class<UIEventListener, engine::Component>& cls, const char* name) {
    auto [get, set] = Handler<F>();
    cls.Property(name, get, set);
}

}  // namespace

// Several methods are registered more than once under one name, and only the lambda's parameter
// types tell them apart. GetLocalPositionInRectangle, for example, takes (GameObject, Transform),
// (Transform, vec3) or (vec3, Transform), and the last two differ only in order. Changing a
// parameter type here therefore changes which Lua calls reach which C++ overload.
void RegisterUILuaBridgeLua(lua_State* L) {
    using engine::GameObject;
    using engine::Transform;
    lua::Class<UILuaBridge, LuaBridge>(L, "UILuaBridge")
        // The panel's bridge, added when it has none.
        .Static("Attach",
                [](GameObject* panel) -> UILuaBridge* {
                    // A missing panel raises a script error at the call, so the script does not
                    // get an empty bridge that fails later.
                    if (!panel) throw lua::Error("UILuaBridge.Attach: no panel");
                    return panel->GetOrAddComponent<UILuaBridge>();
                })
        .Property("changleLister", [](UILuaBridge& b) { return b.changleLister; },
                  [](UILuaBridge& b, onChangleValue d) { b.changleLister = std::move(d); })
        .Method("GetMainComponent", [](UILuaBridge& b, const std::string& path) { return b.GetMainComponent(path); })
        .Method("Invoke",
                [](UILuaBridge& self, const std::string& name, lua::StackArgs values) {
                    // The C++ Invoke is a template whose argument count is fixed at compile time.
                    // Here the count is known only when Lua calls, so the values are passed on as
                    // a stack range straight to the state. Without a host or a state the call does
                    // nothing.
                    if (lua::State* state = LuaHost::Instance() ? LuaHost::Instance()->GetState() : nullptr) {
                        // Counted by hand because this path does not go through the call operator
                        // of kUILuaBridgeInvoke.
                        kUILuaBridgeInvoke.CountCall();
                        state->Call(kUILuaBridgeInvoke.name(), &self, name, values);
                    }
                })
        .Method("close", &UILuaBridge::close)
        .Method("SetBtnSpriteState",
                [](UILuaBridge& b, engine::Button* btn, std::optional<std::string> hight, std::optional<std::string> press,
                   std::optional<std::string> disabled) {
                    // A nil or left-out path becomes an empty string, which SetBtnSpriteState
                    // takes as no sprite.
                    b.SetBtnSpriteState(btn, hight.value_or(""), press.value_or(""), disabled.value_or(""));
                })
        .Method("GetLocalPositionInRectangle",
                [](UILuaBridge& b, GameObject* sub, Transform* parent) { return b.GetLocalPositionInRectangle(sub, parent); })
        .Method("GetLocalPositionInRectangle",
                [](UILuaBridge& b, Transform* parent, glm::vec3 screen) { return b.GetLocalPositionInRectangle(parent, screen); })
        .Method("GetLocalPositionInRectangle",
                [](UILuaBridge& b, glm::vec3 screen, Transform* parent) { return b.GetLocalPositionInRectangle(screen, parent); })
        .Method("GetWorldPosition", [](UILuaBridge& b, Transform* t) { return b.GetWorldPosition(t); })
        .Method("GetLocalPositionInRectangleByWorldPosition",
                [](UILuaBridge& b, glm::vec3 p) { return b.GetLocalPositionInRectangleByWorldPosition(p); })
        .Method("GetCrossInfoByWorldPosition",
                [](UILuaBridge& b, glm::vec2 size, float top, glm::vec3 p) { return b.GetCrossInfoByWorldPosition(size, top, p); })
        .Method("PlayAnimation",
                [](UILuaBridge& b, engine::Animation* anim, std::optional<bool> reverse) {
                    return b.PlayAnimation(anim, reverse.value_or(false));
                })
        .Method("PlayAnimation",
                [](UILuaBridge& b, const std::string& name, std::optional<bool> reverse) {
                    // The C++ overload taking a name has no default direction, so forward is
                    // supplied here and Lua may leave the flag out in both forms.
                    return b.PlayAnimation(name, reverse.value_or(false));
                })
        .Method("PlayAnimations",
                [](UILuaBridge& b, std::vector<engine::Component*> anims, std::optional<bool> reverse) {
                    return b.PlayAnimations(anims, reverse.value_or(false));
                })
        .Method("SampleAnimation", [](UILuaBridge& b, const std::string& name, float t) { b.SampleAnimation(name, t); })
        .Method("OnValueChangle", [](UILuaBridge& b, engine::Slider* s, onChangleValue d) { b.OnValueChangle(s, std::move(d)); });

    // Kept in a variable, not chained, because AddHandler takes the class by reference.
    lua::Class<UIEventListener, engine::Component> listener(L, "UIEventListener");
    listener.Static("Get", [](GameObject* go) { return UIEventListener::Get(go); });
    AddHandler<&UIEventListener::onClick>(listener, "onClick");
    AddHandler<&UIEventListener::onDown>(listener, "onDown");
    AddHandler<&UIEventListener::onEnter>(listener, "onEnter");
    AddHandler<&UIEventListener::onExit>(listener, "onExit");
    AddHandler<&UIEventListener::onUp>(listener, "onUp");
    AddHandler<&UIEventListener::onSelect>(listener, "onSelect");
    AddHandler<&UIEventListener::onUpdateSelect>(listener, "onUpdateSelect");
    AddHandler<&UIEventListener::onBeginDrag>(listener, "onBeginDrag");
    AddHandler<&UIEventListener::onDrag>(listener, "onDrag");
    AddHandler<&UIEventListener::onEndDrag>(listener, "onEndDrag");
}
