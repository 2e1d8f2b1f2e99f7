#pragma once
// Lua values of host-side call arguments: each goes as its own Lua type
// (components as the registered class of the object, or as Component;
// settings vectors, colours and rectangles as tables).
#include "host/script/LuaGlue.h"
#include "host/script/ScriptArg.h"
#include "host/script/lua/Lua.h"

namespace lua {

template <>
struct Stack<ScriptArg> {
    // Pushes a value that needs no host object, and says whether it did;
    // a component or object is left to Push, which may throw.
    static bool PushPlain(lua_State* L, const ScriptArg& arg) {
        switch (arg.kind()) {
            case ScriptArg::Kind::Nil: lua_pushnil(L); return true;
            case ScriptArg::Kind::Boolean: lua_pushboolean(L, arg.boolean()); return true;
            case ScriptArg::Kind::Number: lua_pushnumber(L, arg.number()); return true;
            case ScriptArg::Kind::Text:
            case ScriptArg::Kind::OwnedText: {
                const std::string_view s = arg.text();
                lua_pushlstring(L, s.data(), s.size());
                return true;
            }
            default: return false;
        }
    }
    static int Push(lua_State* L, const ScriptArg& arg) {
        if (PushPlain(L, arg)) return 1;
        if (arg.kind() == ScriptArg::Kind::Setting) return Stack<VeltoEngine::Value>::Push(L, arg.setting());
        if (arg.kind() == ScriptArg::Kind::Component) return lua::Push(L, arg.component());
        return lua::Push(L, arg.object());
    }
};

}  // namespace lua
