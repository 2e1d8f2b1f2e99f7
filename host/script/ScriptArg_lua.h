#pragma once
// Lua values of host-side call arguments: a list of ScriptArg pushes as that
// many values, each as its own Lua type (components as the registered class
// of the object, or as Component).
#include <span>
#include <variant>

#include "host/script/ScriptArg.h"
#include "host/script/lua/Lua.h"

struct ScriptArgList {
    std::span<const ScriptArg> args;
};

namespace lua {

template <>
struct Stack<ScriptArg> {
    static int Push(lua_State* L, const ScriptArg& arg) {
        std::visit(
            [L](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::monostate>) lua_pushnil(L);
                else if constexpr (std::is_same_v<V, int64_t>) lua_pushnumber(L, static_cast<lua_Number>(v));
                else if constexpr (std::is_same_v<V, std::string_view>) lua_pushlstring(L, v.data(), v.size());
                else lua::Push(L, v);
            },
            arg.value());
        return 1;
    }
};

template <>
struct Stack<ScriptArgList> {
    static int Push(lua_State* L, const ScriptArgList& list) {
        if (!lua_checkstack(L, static_cast<int>(list.args.size()) + 2)) throw Error("Lua stack overflow");
        for (const ScriptArg& a : list.args) Stack<ScriptArg>::Push(L, a);
        return static_cast<int>(list.args.size());
    }
};

}  // namespace lua
