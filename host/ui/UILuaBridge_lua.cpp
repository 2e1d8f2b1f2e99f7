#include "engine/core/GameObject.h"
#include "host/script/LuaBridge.h"
#include "host/script/LuaHost.h"
#include "host/script/LuaRegistry.h"
#include "host/script/lua/Lua.h"
#include "host/ui/UILuaBridge.h"

void RegisterUILuaBridgeLua(lua_State* L) {
    lua::Class<UILuaBridge, LuaBridge>(L, "UILuaBridge")
        // The panel's bridge, added when it has none.
        .Static("Attach",
                [](engine::GameObject* panel) -> UILuaBridge* {
                    if (!panel) throw lua::Error("UILuaBridge.Attach: no panel");
                    return panel->GetOrAddComponent<UILuaBridge>();
                })
        .Method("GetMainComponent", [](UILuaBridge& b, const std::string& path) { return b.GetMainComponent(path); })
        .Method("Invoke",
                [](UILuaBridge& self, const std::string& name, lua::StackArgs values) {
                    if (lua::State* state = LuaHost::Instance() ? LuaHost::Instance()->GetState() : nullptr)
                        state->Call("UILuaBridgeInvoke", &self, name, values);
                })
        .Method("close", &UILuaBridge::close);
}
