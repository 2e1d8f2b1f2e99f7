/*
 * Builds, from a C++ type alone, the text that describes it as a Lua kind. LuaKind strips
 * references and const, answers simple types itself and hands wrappers and containers to
 * KindTraits, whose specializations call LuaKind again for their element types. Nested types
 * therefore compose from the inside out, and a type nothing recognizes ends as "any".
 */
#pragma once
// The Lua kind of a C++ type as the generated API reference names it:
// "number", "string", "boolean", "table", "function", "fun(number): string"
// for a callback, "..." for the rest of the arguments, "@<type name>" for a
// host class (the reference puts in the class's Lua name), "?" after what
// may be nil, "any" for values of any kind.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <lua.hpp>

#include "engine/core/Ref.h"
#include "host/script/lua/Function.h"
#include "host/script/lua/Stack.h"

namespace lua::detail {

// Declared ahead because the traits below and LuaKind call each other.
template <class T>
std::string LuaKind();

template <class T>
struct KindTraits {
    // Tells LuaKind to go on to its pointer, host object and table checks.
    static constexpr bool known = false;
};
template <class T>
struct KindTraits<std::optional<T>> {
    static constexpr bool known = true;
    static std::string Kind() { return LuaKind<T>() + "?"; }
};
template <class T>
struct KindTraits<std::shared_ptr<T>> {
    static constexpr bool known = true;
    static std::string Kind() {
        // The marker carries the typeid name, not a Lua name, and "?" is added because the pointer
        // may be empty.
        if constexpr (std::is_class_v<T>) return "@" + std::string(typeid(std::remove_cv_t<T>).name()) + "?";
        else return "any";
    }
};
template <class T>
struct KindTraits<engine::Ref<T>> : KindTraits<std::shared_ptr<T>> {};
template <class R, class... A>
struct KindTraits<std::function<R(A...)>> {
    static constexpr bool known = true;
    static std::string Kind() {
        std::string s = "fun(";
        // Numbers the parameters, which have no names in the type: a function taking double and
        // std::string and returning bool gives "fun(a1: number, a2: string): boolean".
        [[maybe_unused]] int n = 0;
        ((s += (n ? ", a" : "a") + std::to_string(n + 1) + ": " + LuaKind<A>(), ++n), ...);
        s += ")";
        // A void callback gets no result part, not even the colon.
        if constexpr (!std::is_void_v<R>) s += ": " + LuaKind<R>();
        return s;
    }
};
template <class T, class A>
struct KindTraits<std::vector<T, A>> {
    static constexpr bool known = true;
    static std::string Kind() {
        // A byte vector is described as a string; other elements get a suffix, so a vector of int
        // gives "number[]".
        if constexpr (std::is_same_v<T, uint8_t>) return "string";
        else return LuaKind<T>() + "[]";
    }
};
template <class K, class V, class C, class A>
struct KindTraits<std::map<K, V, C, A>> {
    static constexpr bool known = true;
    static std::string Kind() { return "table<" + LuaKind<K>() + ", " + LuaKind<V>() + ">"; }
};
// Hash, equality and allocator don't affect the text, so the ordered map's form is reused.
template <class K, class V, class H, class E, class A>
struct KindTraits<std::unordered_map<K, V, H, E, A>> : KindTraits<std::map<K, V>> {};
template <class... T>
struct KindTraits<std::tuple<T...>> {
    static constexpr bool known = true;
    // Lists the elements without brackets: int and std::string give "number, string", and an empty
    // tuple gives an empty string.
    static std::string Kind() {
        std::string s;
        [[maybe_unused]] bool first = true;
        ((s += (first ? "" : ", ") + LuaKind<T>(), first = false), ...);
        return s;
    }
};

template <class T>
std::string LuaKind() {
    using D = std::remove_cvref_t<T>;
    // The order of tests matters: lua_State* must be caught before the general pointer case, and
    // bool before the arithmetic test, which would call it a number.
    if constexpr (std::is_void_v<D> || std::is_same_v<D, lua_State*>) return "";
    else if constexpr (std::is_same_v<D, StackArgs>) return "...";
    else if constexpr (std::is_same_v<D, bool>) return "boolean";
    else if constexpr (std::is_arithmetic_v<D> || std::is_enum_v<D>) return "number";
    else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view> ||
                       std::is_same_v<D, const char*> || std::is_same_v<D, char*> ||
                       std::is_same_v<D, std::span<const uint8_t>>)
        return "string";
    else if constexpr (std::is_same_v<D, Function>) return "function";
    else if constexpr (std::is_same_v<D, Value>) return "any";
    else if constexpr (std::is_same_v<D, std::nullptr_t>) return "nil";
    else if constexpr (KindTraits<D>::known) return KindTraits<D>::Kind();
    else if constexpr (std::is_pointer_v<D>) {
        using P = std::remove_cv_t<std::remove_pointer_t<D>>;
        // Character pointers were already taken as strings above, so they don't fall to "any"
        // here.
        if constexpr (std::is_class_v<P>) return "@" + std::string(typeid(P).name()) + "?";
        else return "any";
    } else if constexpr (HostObject<D>) return "@" + std::string(typeid(D).name());
    else if constexpr (HasTableFields<D>) return "table";
    else return "any";
}

}  // namespace lua::detail
