#pragma once
// Value conversion between C++ and Lua. Stack<T> has
//   static int  Push(lua_State*, value)   -> how many values it pushed
//   static T    Get(lua_State*, int idx)  -> the value, or throws TypeError
//   static bool Is(lua_State*, int idx)   -> whether Get would accept it
// Get never raises a Lua error: it throws C++ exceptions, which the call
// boundary turns into Lua errors once every C++ scope has closed.
//
// Numbers: integers travel as Lua numbers while they are exact (|v| <= 2^53);
// larger 64-bit values travel as decimal strings so they round-trip exactly.
// Strings go by length (NUL bytes survive); byte arrays are Lua strings.
// Host classes (anything else of class type) travel as boxed userdata.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <lua.hpp>

#include "engine/core/Ref.h"
#include "host/script/lua/Error.h"
#include "host/script/lua/Object.h"

namespace lua {

template <class T, class Enable = void>
struct Stack;

// A plain struct that travels as a Lua table of named fields:
//   template <> struct lua::TableFields<Point> {
//       static constexpr auto fields = std::make_tuple(lua::TableField{"x", &Point::x}, ...);
//   };
template <class T>
struct TableFields;
template <class C, class M>
struct TableField {
    const char* name;
    M C::*member;
};
// Spelled out: clang before 17 does not deduce an aggregate's arguments.
template <class C, class M>
TableField(const char*, M C::*) -> TableField<C, M>;

namespace detail {

inline int AbsIndex(lua_State* L, int idx) {
    return (idx > 0 || idx <= LUA_REGISTRYINDEX) ? idx : lua_gettop(L) + idx + 1;
}

[[noreturn]] void ThrowExpected(lua_State* L, int idx, const char* expected);

template <class T>
concept HasTableFields = requires { TableFields<T>::fields; };

// A host class (boxed userdata) rather than a value converted to a Lua type.
template <class T>
concept HostObject = std::is_class_v<T> && requires {
    requires Stack<T>::kHostObject;
};

// Integers exactly representable as doubles.
constexpr double kExactLimit = 9007199254740992.0;  // 2^53

template <class T>
T NumberToInteger(lua_State* L, int idx, double d) {
    if (!std::isfinite(d)) ThrowExpected(L, idx, "finite number");
    d = std::trunc(d);  // Lua 5.1 convention: fractions are dropped
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    // max()+1 is a power of two, exactly representable.
    constexpr double hiExclusive = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    if (d < lo || d >= hiExclusive) throw TypeError("number out of range for this integer");
    return static_cast<T>(d);
}

}  // namespace detail

// --- nil, booleans, numbers ---------------------------------------------

template <>
struct Stack<std::nullptr_t> {
    static int Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); return 1; }
    static std::nullptr_t Get(lua_State*, int) { return nullptr; }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx); }
};

template <>
struct Stack<bool> {
    static int Push(lua_State* L, bool v) { lua_pushboolean(L, v); return 1; }
    static bool Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TBOOLEAN) return lua_toboolean(L, idx) != 0;
        if (t == LUA_TNIL || t == LUA_TNONE) return false;
        detail::ThrowExpected(L, idx, "boolean");
    }
    static bool Is(lua_State* L, int idx) { return lua_isboolean(L, idx) || lua_isnoneornil(L, idx); }
};

template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Stack<T> {
    static int Push(lua_State* L, T v) {
        if constexpr (sizeof(T) >= 8) {
            const bool exact = std::is_signed_v<T>
                                   ? (v >= -static_cast<T>(1LL << 53) && v <= static_cast<T>(1LL << 53))
                                   : (v <= static_cast<T>(1ULL << 53));
            if (!exact) {
                char buf[24];
                auto r = std::to_chars(buf, buf + sizeof buf, v);
                lua_pushlstring(L, buf, static_cast<size_t>(r.ptr - buf));
                return 1;
            }
        }
        lua_pushnumber(L, static_cast<lua_Number>(v));
        return 1;
    }
    static T Get(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TSTRING) {
            size_t len = 0;
            const char* s = lua_tolstring(L, idx, &len);
            T v{};
            auto r = std::from_chars(s, s + len, v);
            if (r.ec == std::errc() && r.ptr == s + len) return v;
            if (r.ec == std::errc::result_out_of_range) throw TypeError("number out of range for this integer");
        }
        if (!lua_isnumber(L, idx)) detail::ThrowExpected(L, idx, "number");
        return detail::NumberToInteger<T>(L, idx, lua_tonumber(L, idx));
    }
    static bool Is(lua_State* L, int idx) { return lua_isnumber(L, idx) != 0; }
};

template <class T>
    requires std::is_floating_point_v<T>
struct Stack<T> {
    static int Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); return 1; }
    static T Get(lua_State* L, int idx) {
        if (!lua_isnumber(L, idx)) detail::ThrowExpected(L, idx, "number");
        return static_cast<T>(lua_tonumber(L, idx));
    }
    static bool Is(lua_State* L, int idx) { return lua_isnumber(L, idx) != 0; }
};

template <class T>
    requires std::is_enum_v<T>
struct Stack<T> {
    using U = std::underlying_type_t<T>;
    static int Push(lua_State* L, T v) { return Stack<U>::Push(L, static_cast<U>(v)); }
    static T Get(lua_State* L, int idx) { return static_cast<T>(Stack<U>::Get(L, idx)); }
    static bool Is(lua_State* L, int idx) { return Stack<U>::Is(L, idx); }
};

// --- strings and bytes ----------------------------------------------------

template <>
struct Stack<std::string_view> {
    static int Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); return 1; }
    // The view points into the Lua string, valid while that value stays on the stack.
    static std::string_view Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) detail::ThrowExpected(L, idx, "string");
        size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);  // a number argument becomes its text in place
        return {s, len};
    }
    static bool Is(lua_State* L, int idx) { return lua_isstring(L, idx) != 0; }
};

template <>
struct Stack<std::string> {
    static int Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); return 1; }
    static std::string Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        size_t len = 0;
        if (t == LUA_TSTRING) {
            const char* s = lua_tolstring(L, idx, &len);
            return std::string(s, len);
        }
        if (t != LUA_TNUMBER) detail::ThrowExpected(L, idx, "string");
        lua_pushvalue(L, idx);  // convert a copy, so a table key being walked stays a number
        const char* s = lua_tolstring(L, -1, &len);
        std::string out(s, len);
        lua_pop(L, 1);
        return out;
    }
    static bool Is(lua_State* L, int idx) { return lua_isstring(L, idx) != 0; }
};

template <>
struct Stack<const char*> {
    static int Push(lua_State* L, const char* v) {
        if (v) lua_pushstring(L, v);
        else lua_pushnil(L);
        return 1;
    }
    static const char* Get(lua_State* L, int idx) { return Stack<std::string_view>::Get(L, idx).data(); }
    static bool Is(lua_State* L, int idx) { return lua_isstring(L, idx) != 0; }
};
template <>
struct Stack<char*> : Stack<const char*> {};

// Byte arrays: a Lua string by length; a table of 0..255 is accepted too.
template <>
struct Stack<std::vector<uint8_t>> {
    static int Push(lua_State* L, const std::vector<uint8_t>& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
        return 1;
    }
    static std::vector<uint8_t> Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TSTRING) {
            size_t len = 0;
            const char* s = lua_tolstring(L, idx, &len);
            return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(s),
                                        reinterpret_cast<const uint8_t*>(s) + len);
        }
        if (t != LUA_TTABLE) detail::ThrowExpected(L, idx, "string or byte table");
        idx = detail::AbsIndex(L, idx);
        const size_t n = lua_objlen(L, idx);
        std::vector<uint8_t> out;
        out.reserve(n);
        for (size_t i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, static_cast<int>(i));
            if (!lua_isnumber(L, -1)) throw TypeError("[" + std::to_string(i) + "] byte expected");
            const double d = lua_tonumber(L, -1);
            lua_pop(L, 1);
            if (!(d >= 0 && d <= 255)) throw TypeError("[" + std::to_string(i) + "] byte out of range");
            out.push_back(static_cast<uint8_t>(d));
        }
        return out;
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING || lua_istable(L, idx); }
};

template <>
struct Stack<std::span<const uint8_t>> {
    static int Push(lua_State* L, std::span<const uint8_t> v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
        return 1;
    }
};

// --- optional, containers ------------------------------------------------

template <class T>
struct Stack<std::optional<T>> {
    static int Push(lua_State* L, const std::optional<T>& v) {
        if (!v) { lua_pushnil(L); return 1; }
        return Stack<T>::Push(L, *v);
    }
    static std::optional<T> Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        return Stack<T>::Get(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Stack<T>::Is(L, idx); }
};

template <class T>
struct Stack<std::vector<T>> {
    static int Push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (size_t i = 0; i < v.size(); ++i) {
            Stack<T>::Push(L, v[i]);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return 1;
    }
    static std::vector<T> Get(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) detail::ThrowExpected(L, idx, "table");
        idx = detail::AbsIndex(L, idx);
        const size_t n = lua_objlen(L, idx);
        std::vector<T> out;
        out.reserve(n);
        for (size_t i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, static_cast<int>(i));
            try {
                out.push_back(Stack<T>::Get(L, -1));
            } catch (const TypeError& e) {
                throw TypeError("[" + std::to_string(i) + "] " + e.what());
            }
            lua_pop(L, 1);
        }
        return out;
    }
    static bool Is(lua_State* L, int idx) { return lua_istable(L, idx); }
};

namespace detail {
template <class Map>
struct MapStack {
    using K = typename Map::key_type;
    using V = typename Map::mapped_type;
    static int Push(lua_State* L, const Map& m) {
        lua_createtable(L, 0, static_cast<int>(m.size()));
        for (const auto& [k, v] : m) {
            Stack<K>::Push(L, k);
            Stack<V>::Push(L, v);
            lua_rawset(L, -3);
        }
        return 1;
    }
    static Map Get(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) ThrowExpected(L, idx, "table");
        idx = AbsIndex(L, idx);
        Map out;
        lua_pushnil(L);
        while (lua_next(L, idx) != 0) {
            try {
                K k = Stack<K>::Get(L, -2);
                out.emplace(std::move(k), Stack<V>::Get(L, -1));
            } catch (const TypeError& e) {
                throw TypeError(std::string("[") + DescribeValue(L, -2) + "] " + e.what());
            }
            lua_pop(L, 1);
        }
        return out;
    }
    static bool Is(lua_State* L, int idx) { return lua_istable(L, idx); }
};
}  // namespace detail

template <class K, class V, class C, class A>
struct Stack<std::map<K, V, C, A>> : detail::MapStack<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Stack<std::unordered_map<K, V, H, E, A>> : detail::MapStack<std::unordered_map<K, V, H, E, A>> {};

// Several results at once (a C++ function returning a tuple gives Lua
// several values).
template <class... T>
struct Stack<std::tuple<T...>> {
    static int Push(lua_State* L, const std::tuple<T...>& v) {
        return std::apply([L](const auto&... e) { return (0 + ... + Stack<std::decay_t<decltype(e)>>::Push(L, e)); }, v);
    }
};

// --- host objects ---------------------------------------------------------

// A pointer: nil <-> null. A destroyed engine object reads as null.
template <class T>
    requires std::is_class_v<T>
struct Stack<T*> {
    static int Push(lua_State* L, T* p) { detail::PushObject(L, p); return 1; }
    static T* Get(lua_State* L, int idx) {
        void* out = nullptr;
        auto st = detail::ReadObject(L, idx, typeid(std::remove_cv_t<T>), &out, nullptr);
        if (st == detail::ObjectStatus::WrongType)
            detail::ThrowExpected(L, idx, detail::DemangledName(typeid(std::remove_cv_t<T>)).c_str());
        return static_cast<T*>(out);
    }
    static bool Is(lua_State* L, int idx) {
        void* out = nullptr;
        return detail::ReadObject(L, idx, typeid(std::remove_cv_t<T>), &out, nullptr) !=
               detail::ObjectStatus::WrongType;
    }
};

// Shared ownership: Lua keeps the object alive while it holds the value.
template <class T>
struct Stack<std::shared_ptr<T>> {
    static int Push(lua_State* L, const std::shared_ptr<T>& p) {
        detail::PushObject(L, p.get(), std::shared_ptr<void>(p, const_cast<std::remove_cv_t<T>*>(p.get())));
        return 1;
    }
    static std::shared_ptr<T> Get(lua_State* L, int idx) {
        void* out = nullptr;
        std::shared_ptr<void> keep;
        auto st = detail::ReadObject(L, idx, typeid(std::remove_cv_t<T>), &out, &keep);
        if (st == detail::ObjectStatus::WrongType)
            detail::ThrowExpected(L, idx, detail::DemangledName(typeid(std::remove_cv_t<T>)).c_str());
        if (!out) return nullptr;
        // An object Lua holds by address only (a singleton) gives a
        // non-owning pointer.
        return std::shared_ptr<T>(std::move(keep), static_cast<T*>(out));
    }
    static bool Is(lua_State* L, int idx) { return Stack<T*>::Is(L, idx); }
};

// Engine handles: Lua holds the object weakly; once it is destroyed the
// handle reads as none on both sides.
template <class T>
struct Stack<engine::Ref<T>> {
    static int Push(lua_State* L, const engine::Ref<T>& r) {
        auto s = r.lock();
        detail::PushObject(L, s.get(), {}, std::weak_ptr<void>(std::shared_ptr<void>(s, s.get())));
        return 1;
    }
    static engine::Ref<T> Get(lua_State* L, int idx) {
        auto s = Stack<std::shared_ptr<T>>::Get(L, idx);
        if (!s) return {};
        return engine::Ref<T>(s);
    }
    static bool Is(lua_State* L, int idx) { return Stack<T*>::Is(L, idx); }
};

// Everything else (the primary template) must be of class type: a plain
// struct with TableFields travels as a table; any other class is a host
// object, pushed by value as a copy Lua owns and read back as a copy.
template <class T, class Enable>
struct Stack {
    static_assert(std::is_class_v<T>, "no Lua conversion for this type");
    static constexpr bool kHostObject = !detail::HasTableFields<T>;

    static int Push(lua_State* L, const T& v) {
        if constexpr (kHostObject) {
            auto copy = std::make_shared<T>(v);
            detail::PushObject(L, copy.get(), std::shared_ptr<void>(copy), {}, false);
        } else {
            constexpr auto& fields = TableFields<T>::fields;
            lua_createtable(L, 0, static_cast<int>(std::tuple_size_v<std::decay_t<decltype(fields)>>));
            std::apply([&](const auto&... f) { (PushField(L, v, f), ...); }, fields);
        }
        return 1;
    }
    static int Push(lua_State* L, T&& v)
        requires kHostObject
    {
        auto copy = std::make_shared<T>(std::move(v));
        detail::PushObject(L, copy.get(), std::shared_ptr<void>(copy), {}, false);
        return 1;
    }
    // Table structs: fields missing from the table keep their default value.
    static T Get(lua_State* L, int idx) {
        if constexpr (kHostObject) {
            void* out = nullptr;
            auto st = detail::ReadObject(L, idx, typeid(T), &out, nullptr);
            if (st != detail::ObjectStatus::Ok)
                detail::ThrowExpected(L, idx, detail::DemangledName(typeid(T)).c_str());
            return *static_cast<T*>(out);
        } else {
            if (!lua_istable(L, idx)) detail::ThrowExpected(L, idx, "table");
            idx = detail::AbsIndex(L, idx);
            T out{};
            std::apply([&](const auto&... f) { (ReadField(L, idx, out, f), ...); }, TableFields<T>::fields);
            return out;
        }
    }
    static bool Is(lua_State* L, int idx) {
        if constexpr (kHostObject) {
            void* out = nullptr;
            return detail::ReadObject(L, idx, typeid(T), &out, nullptr) == detail::ObjectStatus::Ok;
        } else {
            return lua_istable(L, idx);
        }
    }

private:
    template <class F>
    static void PushField(lua_State* L, const T& v, const F& f) {
        lua_pushstring(L, f.name);
        Stack<std::decay_t<decltype(v.*(f.member))>>::Push(L, v.*(f.member));
        lua_rawset(L, -3);
    }
    template <class F>
    static void ReadField(lua_State* L, int idx, T& out, const F& f) {
        lua_pushstring(L, f.name);
        lua_rawget(L, idx);
        if (!lua_isnil(L, -1)) {
            try {
                out.*(f.member) = Stack<std::decay_t<decltype(out.*(f.member))>>::Get(L, -1);
            } catch (const TypeError& e) {
                throw TypeError(std::string("field '") + f.name + "': " + e.what());
            }
        }
        lua_pop(L, 1);
    }
};

// --- helpers ---------------------------------------------------------------

template <class T>
int Push(lua_State* L, T&& v) {
    using D = std::decay_t<T>;
    if constexpr (std::is_pointer_v<D> && std::is_class_v<std::remove_pointer_t<D>>)
        return Stack<std::remove_cv_t<std::remove_pointer_t<D>>*>::Push(L, v);
    else
        return Stack<D>::Push(L, std::forward<T>(v));
}

template <class T>
T Get(lua_State* L, int idx) {
    return Stack<T>::Get(L, idx);
}

}  // namespace lua
