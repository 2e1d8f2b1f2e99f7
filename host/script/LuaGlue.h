#pragma once
// What the Lua glue files beside the modules share: the value forms of the
// host's small math and setting types, the members every manager singleton
// shows, and frame tasks started from Lua.
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "engine/ui/Delegate.h"
#include "engine/ui/EventData.h"
#include "engine/ui/UIEvent.h"
#include "host/base/Singleton.h"
#include "host/net/StringParser.h"
#include "host/script/lua/Lua.h"

// Vectors, rotations, colours and rectangles travel as tables of named
// numbers: {x=, y=, z=}, {x=, y=, z=, w=}, {r=, g=, b=, a=}, {x=, y=, width=, height=}.
template <>
struct lua::TableFields<glm::vec2> {
    static constexpr auto fields = std::make_tuple(TableField{"x", &glm::vec2::x}, TableField{"y", &glm::vec2::y});
};
template <>
struct lua::TableFields<glm::vec3> {
    static constexpr auto fields = std::make_tuple(TableField{"x", &glm::vec3::x}, TableField{"y", &glm::vec3::y},
                                                   TableField{"z", &glm::vec3::z});
};
template <>
struct lua::TableFields<glm::vec4> {
    static constexpr auto fields = std::make_tuple(TableField{"x", &glm::vec4::x}, TableField{"y", &glm::vec4::y},
                                                   TableField{"z", &glm::vec4::z}, TableField{"w", &glm::vec4::w});
};
template <>
struct lua::TableFields<glm::quat> {
    static constexpr auto fields = std::make_tuple(TableField{"x", &glm::quat::x}, TableField{"y", &glm::quat::y},
                                                   TableField{"z", &glm::quat::z}, TableField{"w", &glm::quat::w});
};
template <>
struct lua::TableFields<VeltoEngine::Color> {
    using C = VeltoEngine::Color;
    static constexpr auto fields = std::make_tuple(TableField{"r", &C::r}, TableField{"g", &C::g},
                                                   TableField{"b", &C::b}, TableField{"a", &C::a});
};
template <>
struct lua::TableFields<VeltoEngine::Rect> {
    using R = VeltoEngine::Rect;
    static constexpr auto fields = std::make_tuple(TableField{"x", &R::x}, TableField{"y", &R::y},
                                                   TableField{"width", &R::width}, TableField{"height", &R::height});
};

namespace lua::glue {
// What a callback hands to Lua: values as they are, and event data as a
// copy Lua may keep (the event system reuses its record).
template <class T>
decltype(auto) ToLuaArg(T&& v) {
    return std::forward<T>(v);
}
inline std::shared_ptr<engine::PointerEventData> ToLuaArg(engine::PointerEventData& d) {
    return std::make_shared<engine::PointerEventData>(d);
}
}  // namespace lua::glue

// A replaceable callback (handler fields): a Lua function or nil; reads
// back as the function assigned (nil when set from the host).
template <class... A>
struct lua::Stack<engine::Delegate<A...>> {
    using D = engine::Delegate<A...>;
    static int Push(lua_State* L, const D& d) {
        if (auto* fn = static_cast<const lua::Function*>(d.origin().get())) return fn->PushTo(L);
        lua_pushnil(L);
        return 1;
    }
    static D Get(lua_State* L, int idx) {
        lua::Function fn = Stack<lua::Function>::Get(L, idx);
        if (fn.IsNil()) return D();
        auto origin = std::make_shared<lua::Function>(fn);
        return D([fn](A... args) { fn(lua::glue::ToLuaArg(args)...); }, origin);
    }
    static bool Is(lua_State* L, int idx) { return Stack<lua::Function>::Is(L, idx); }
};

// A typed setting value (the settings store, calls by name into Lua). From
// Lua: nil is none, a whole number within 32 bits is an int32 and any other
// number a double, and a table is told by its keys: width -> Rect, r -> Color,
// w -> Vector4, z -> Vector3, x -> Vector2. The stores convert to the type
// they hold.
template <>
struct lua::Stack<VeltoEngine::Value> {
    using V = VeltoEngine::Value;
    static int Push(lua_State* L, const V& v) {
        return std::visit(
            [L](const auto& x) -> int {
                using X = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<X, std::monostate>) {
                    lua_pushnil(L);
                    return 1;
                } else {
                    return Stack<X>::Push(L, x);
                }
            },
            v);
    }
    static V Get(lua_State* L, int idx) {
        switch (lua_type(L, idx)) {
            case LUA_TNONE:
            case LUA_TNIL: return V{};
            case LUA_TBOOLEAN: return V(lua_toboolean(L, idx) != 0);
            case LUA_TNUMBER: {
                const double d = lua_tonumber(L, idx);
                if (d >= -2147483648.0 && d <= 2147483647.0 && d == static_cast<double>(static_cast<int32_t>(d)))
                    return V(static_cast<int32_t>(d));
                return V(d);
            }
            case LUA_TSTRING: return V(Stack<std::string>::Get(L, idx));
            case LUA_TTABLE:
                if (HasKey(L, idx, "width")) return V(Stack<VeltoEngine::Rect>::Get(L, idx));
                if (HasKey(L, idx, "r")) return V(Stack<VeltoEngine::Color>::Get(L, idx));
                if (HasKey(L, idx, "w")) return V(Stack<glm::vec4>::Get(L, idx));
                if (HasKey(L, idx, "z")) return V(Stack<glm::vec3>::Get(L, idx));
                if (HasKey(L, idx, "x")) return V(Stack<glm::vec2>::Get(L, idx));
                break;
            default: break;
        }
        detail::ThrowExpected(L, idx, "setting value (boolean, number, string, vector, colour or rectangle)");
    }
    static bool Is(lua_State* L, int idx) {
        const int t = lua_type(L, idx);
        return t == LUA_TNONE || t == LUA_TNIL || t == LUA_TBOOLEAN || t == LUA_TNUMBER || t == LUA_TSTRING ||
               t == LUA_TTABLE;
    }

private:
    static bool HasKey(lua_State* L, int idx, const char* key) {
        idx = detail::AbsIndex(L, idx);
        lua_pushstring(L, key);
        lua_rawget(L, idx);
        const bool has = !lua_isnil(L, -1);
        lua_pop(L, 1);
        return has;
    }
};

namespace lua::glue {


// Whether two references hold the very same Lua value.
bool SameValue(lua_State* L, const lua::Value& a, int idx);

// An event member of a live component as Lua holds it: shared with the
// component, so a script's handle never outlives its memory.
template <class C, class E>
std::shared_ptr<E> EventOf(C& owner, E& member) {
    return std::shared_ptr<E>(owner.shared_from_this(), &member);
}

// An engine event as Lua sees it: AddListener(fn), RemoveListener(fn) (by
// the same function), RemoveAllListeners(), Invoke(...).
template <class... A>
void RegisterEvent(lua_State* L, const char* name) {
    using E = engine::UIEvent<A...>;
    lua::Class<E>(L, name)
        .Method("AddListener",
                [](E& e, lua::Function fn) {
                    if (fn.IsNil()) return 0;
                    auto origin = std::make_shared<lua::Function>(fn);
                    return e.AddListener([fn](A... args) { fn(ToLuaArg(args)...); }, origin);
                })
        .Method("RemoveListener",
                [](E& e, lua::StackArgs fn) {
                    if (fn.count < 1) return 0;
                    return e.RemoveListenersIf([&](const std::shared_ptr<const void>& origin) {
                        return origin && SameValue(fn.L, *static_cast<const lua::Function*>(origin.get()), fn.first);
                    });
                })
        .Method("RemoveAllListeners", &E::RemoveAllListeners)
        .Property("listenerCount", &E::listenerCount)
        .Method("Invoke", [](E& e, A... args) { e.Invoke(args...); });
}

// A static function shown to Lua as a method of the instance
// (obj:Name(...)), for operations the scripts reach through a manager.
template <class T, class R, class... P>
auto AsMember(R (*fn)(P...)) {
    return [fn](const T&, P... args) -> R { return fn(std::forward<P>(args)...); };
}

// A frame-task operation as Lua sees it: the call starts the task on the
// manager's own object (it ends with that object) and answers the task's
// handle; handle.Running tells whether it still runs.
template <class T, class U, class... P>
auto Started(engine::Task (U::*op)(P...)) {
    static_assert(std::is_base_of_v<U, T>);
    return [op](T& self, P... args) -> engine::TaskHandle {
        return self.StartTask((self.*op)(std::forward<P>(args)...));
    };
}

// The handle class those calls answer with, and the bare engine classes the
// managers stand on (Component, GameObject), each registered only when the
// state has none yet: the Lua host's own engine glue gives them their members.
void RegisterEngineTypes(lua_State* L);

namespace detail {
template <class T>
bool NotTheInstance(void* p) {
    return p != static_cast<void*>(T::Instance());
}
}  // namespace detail

// A manager singleton's class, with the base members every manager shows:
// Class.Instance (a static property, as scripts write
// SoundManager.Instance:PlayMusic(...)), Class.Create(), obj:Init(), obj:Terminate(),
// obj.Initialized, obj:GetHideFlag(), obj:DestoryOnLoad(). The lifecycle
// hooks (OnInit, OnTerminate, OnAppQuit) are listed by each manager, since
// not every manager lets Lua run them.
//
// A plain singleton is freed by Terminate; Lua's handle on it then reads as
// destroyed instead of pointing at freed memory.
//
// Component managers derive from Component in Lua too (registered first).
template <class T>
using ManagerBase = std::conditional_t<std::is_base_of_v<engine::Component, T>, engine::Component, void>;

template <class T>
lua::Class<T, ManagerBase<T>> Manager(lua_State* L, const char* name) {
    if constexpr (std::is_base_of_v<VeltoEngine::Singleton<T>, T>) {
        if (!lua::detail::FindClass(L, typeid(T)))
            lua::detail::RegisterClass(L, typeid(T), name, nullptr, nullptr, &detail::NotTheInstance<T>);
    }
    lua::Class<T, ManagerBase<T>> cls(L, name);
    cls.StaticProperty("Instance", &T::Instance)
        .Static("Create", &T::Create)
        .Method("Init", &T::Init)
        .Method("Terminate", &T::Terminate)
        .Property("Initialized", &T::Initialized)
        .Method("GetHideFlag", &T::GetHideFlag)
        .Method("DestoryOnLoad", &T::DestoryOnLoad);
    return cls;
}

// The lifecycle hooks, for managers whose Part lets Lua run them.
template <class T, class B>
lua::Class<T, B>& Lifecycle(lua::Class<T, B>& cls) {
    cls.Method("OnInit", &T::OnInit).Method("OnTerminate", &T::OnTerminate);
    if constexpr (requires(T& t) { t.OnAppQuit(); }) cls.Method("OnAppQuit", &T::OnAppQuit);
    return cls;
}

}  // namespace lua::glue
