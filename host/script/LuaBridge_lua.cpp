// The script host and the general bridge as scripts see them, and print
// into the host's log.
#include <string>

#include "host/script/LuaRegistry.h"
#include "host/script/LuaBridge.h"
#include "host/script/LuaHost.h"
#include "host/script/lua/Lua.h"
#include "host/base/DebugInfo.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

namespace {

// The owner of a delayed call from a script (the first value): a host
// object by its identity (a destroyed one counts as none), a table or
// function by its address, held while the call waits; anything else counts
// as no owner, that is the bridge.
DelayCallOwner OwnerOf(const lua::StackArgs& arg) {
    DelayCallOwner out;
    lua_State* L = arg.L;
    const int idx = arg.first;
    if (arg.count < 1 || lua_isnoneornil(L, idx)) return out;
    if (const lua::Box* box = lua::detail::ToBox(L, idx)) {
        if (!box->Alive()) return out;
        out.key = box->identity;
    } else {
        out.key = lua_topointer(L, idx);
    }
    if (out.key) out.hold = std::make_shared<lua::Value>(L, idx);
    return out;
}

// print(...) as one informational line, values separated by tabs.
int Print(lua_State* L) {
    const int n = lua_gettop(L);
    std::string line;
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        if (i > 1) line += '\t';
        if (s) line.append(s, len);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    DebugInfo::Log(line, LogLevel::Normal);
    return 0;
}

}  // namespace

void RegisterLuaHostLua(lua_State* L) {
    lua_pushcfunction(L, Print);
    lua_setglobal(L, "print");

    lua::Class<LuaHost, engine::Component>(L, "LuaHost")
        .StaticProperty("Instance", &LuaHost::Instance)
        .Static("LogError", [](const std::string& text) { DebugInfo::Log(text, LogLevel::Error); })
        .Static("ReportError", &LuaHost::ReportScriptError)
        .Static("LogInfo", [](const std::string& text) { DebugInfo::Log(text, LogLevel::Normal); })
        .Method("DoFile", [](LuaHost& h, const std::string& name) { return h.DoFile(name); })
        .Method("LuaGC", &LuaHost::LuaGC)
        .Method("Close", &LuaHost::Close);

    lua::Class<LuaBridge, engine::Component>(L, "LuaBridge")
        .Static("Invoke",
                [](const std::string& name, lua::StackArgs values) {
                    if (LuaHost* host = LuaHost::Instance(); host && host->GetState())
                        host->GetState()->Call(name, values);
                })
        .Field("EnabledUpdate", &LuaBridge::EnabledUpdate)
        .Field("EnabledFixedUpdate", &LuaBridge::EnabledFixedUpdate)
        .Property("EnabledUpdatePerSecond", &LuaBridge::EnabledUpdatePerSecond, &LuaBridge::SetEnabledUpdatePerSecond)
        .Method("DelayCall",
                [](LuaBridge& self, float delay, lua::Function fn, lua::StackArgs owner) {
                    if (fn.IsNil()) return;
                    self.DelayCall(delay, [fn] { fn(); }, OwnerOf(owner));
                })
        .Method("StopDelayCall", [](LuaBridge& self, lua::StackArgs owner) { self.StopDelayCall(OwnerOf(owner)); });
}
