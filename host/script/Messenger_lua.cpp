#include <stdexcept>
#include <string>

#include "host/base/Messenger.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

using VeltoEngine::Callback;
using VeltoEngine::Messenger;

namespace {

// A Lua listener's form (no argument up to three) is the number of
// parameters its function declares, so function() end hears the host's
// "LoadingCallBack" and function(a, b) end hears Broadcast(name, a, b).
int DeclaredParams(lua_State* L, const lua::Function& fn) {
    const int top = lua_gettop(L);
    int n = 0;
    // Raw reads: nothing here may raise an error through this C++ frame.
    lua_pushliteral(L, "_LOADED");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "debug");
        lua_rawget(L, -2);
    }
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "getinfo");
        lua_rawget(L, -2);
        fn.PushTo(L);
        lua_pushliteral(L, "u");
        if (lua_pcall(L, 2, 1, 0) == 0 && lua_istable(L, -1)) {
            lua_getfield(L, -1, "nparams");
            n = static_cast<int>(lua_tointeger(L, -1));
        }
    }
    lua_settop(L, top);
    if (n > 3) throw std::runtime_error("a listener takes at most three event arguments");
    return n;
}

// Listeners compare by their function, so RemoveListener finds the one added.
template <class... A>
Callback<A...> LuaListener(const lua::Function& fn, const void* identity) {
    return Callback<A...>(identity, "lua", [fn](A... args) { fn.Call(args...); });
}

const void* Identity(lua_State* L, const lua::Function& fn) {
    fn.PushTo(L);
    const void* p = lua_topointer(L, -1);
    lua_pop(L, 1);
    return p;
}

using lua::Value;

// Calls op with the listener of the function's form.
template <class Op>
void WithListener(lua_State* L, const lua::Function& fn, Op op) {
    const void* id = Identity(L, fn);
    switch (DeclaredParams(L, fn)) {
        case 0: op(LuaListener<>(fn, id)); break;
        case 1: op(LuaListener<Value>(fn, id)); break;
        case 2: op(LuaListener<Value, Value>(fn, id)); break;
        default: op(LuaListener<Value, Value, Value>(fn, id)); break;
    }
}

void AddListener(const std::string& eventType, lua::Function fn, lua_State* L) {
    if (fn.IsNil()) return;
    WithListener(L, fn, [&](const auto& listener) { Messenger::AddListener(eventType, listener); });
}

void RemoveListener(const std::string& eventType, lua::Function fn, lua_State* L) {
    if (fn.IsNil()) return;
    WithListener(L, fn, [&](const auto& listener) { Messenger::RemoveListener(eventType, listener); });
}

void Broadcast(const std::string& eventType, lua::StackArgs args) {
    auto at = [&](int i) { return Value(args.L, args.first + i); };
    switch (args.count) {
        case 0: Messenger::Broadcast(eventType); break;
        case 1: Messenger::Broadcast(eventType, at(0)); break;
        case 2: Messenger::Broadcast(eventType, at(0), at(1)); break;
        case 3: Messenger::Broadcast(eventType, at(0), at(1), at(2)); break;
        default: throw std::runtime_error("an event takes at most three arguments");
    }
}

}  // namespace

void RegisterMessengerLua(lua_State* L) {
    lua::Class<Messenger>(L, "VeltoEngine.Messenger")
        .Static("AddListener", &AddListener)
        .Static("RemoveListener", &RemoveListener)
        .Static("Broadcast", &Broadcast)
        .Static("MarkAsPermanent", &Messenger::MarkAsPermanent)
        .Static("Cleanup", &Messenger::Cleanup)
        .Static("PrintEventTable", &Messenger::PrintEventTable);
}
