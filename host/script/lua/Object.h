#pragma once
// Host objects as Lua userdata. Every host object Lua sees is a Box: the
// object's address as its most derived registered class, and how Lua holds
// it: shared ownership, a weak handle that notices destruction, or a plain
// address for objects that outlive the state (the manager singletons).
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <lua.hpp>

namespace lua {

struct StateCore;

// What the registrations of a class published, for the generated API
// reference: each member once, with every overload's signature.
struct MemberDoc {
    enum class Kind { Method, Static, Property, StaticProperty, Constant };
    struct Signature {
        std::vector<std::string> params;  // Lua kinds (LuaKind.h)
        std::string result;
    };
    Kind kind = Kind::Method;
    std::string name;
    bool writable = false;  // properties
    std::vector<Signature> overloads;
    std::string valueKind;  // properties and constants
};

// One registered host class in one state. Owned by the state's core.
struct ClassInfo {
    std::string name;
    StateCore* core = nullptr;
    const std::type_info* type = nullptr;
    const ClassInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;          // this class's pointer -> base's
    bool (*isDestroyed)(void*) = nullptr;      // engine objects: IsDestroyed()
    int metatableRef = LUA_NOREF;              // instances
    int tableRef = LUA_NOREF;                  // the class table (statics)
    int membersRef = LUA_NOREF, gettersRef = LUA_NOREF, settersRef = LUA_NOREF;
    int staticGettersRef = LUA_NOREF, staticSettersRef = LUA_NOREF;
    std::vector<MemberDoc> docs;  // in registration order

    bool DerivesFrom(const ClassInfo* other) const {
        for (auto* c = this; c; c = c->base)
            if (c == other) return true;
        return false;
    }
};

struct Box {
    static constexpr unsigned long long kMagic = 0x766c746f426f7821ull;
    unsigned long long magic = kMagic;
    void* ptr = nullptr;                // the object as `cls`
    const ClassInfo* cls = nullptr;
    const void* identity = nullptr;     // most derived address, for == and the cache
    std::shared_ptr<void> strong;
    std::weak_ptr<void> weak;
    bool weakHeld = false;

    bool Alive() const {
        if (weakHeld && !strong && weak.expired()) return false;
        return !(cls->isDestroyed && cls->isDestroyed(ptr));
    }
};

namespace detail {

// The registered class of a C++ type in this state, or none.
ClassInfo* FindClass(lua_State* L, const std::type_info& type);
// Our box at idx, or none for any other value.
Box* ToBox(lua_State* L, int idx);
// The box's object as `want` (walking up the base chain), or none when the
// box's class does not derive from it.
void* CastTo(const Box* box, const std::type_info& want);
// Pushes a box (reusing the userdata Lua already has for the same object).
void PushBox(lua_State* L, ClassInfo* cls, void* ptr, const void* identity,
             std::shared_ptr<void> strong, std::weak_ptr<void> weak, bool weakHeld, bool cache);
// "DownManager" for boxes, the Lua type name otherwise.
std::string DescribeValue(lua_State* L, int idx);
std::string DemangledName(const std::type_info& type);
[[noreturn]] void ThrowNotRegistered(const std::type_info& type);

enum class ObjectStatus { Ok, Nil, Destroyed, WrongType };

// Reads a host object of type `want` at idx; keep holds it alive for the
// duration of a call when Lua's hold is weak or shared.
ObjectStatus ReadObject(lua_State* L, int idx, const std::type_info& want, void** out,
                        std::shared_ptr<void>* keep, const Box** boxOut = nullptr);

template <class T>
concept HasIsDestroyed = requires(const T& t) {
    { t.IsDestroyed() } -> std::convertible_to<bool>;
};
template <class T>
concept HasWeakFromThis = requires(T* t) { t->weak_from_this(); };

template <class T>
bool IsDestroyedThunk(void* p) {
    if constexpr (HasIsDestroyed<T>) return static_cast<T*>(p)->IsDestroyed();
    else return false;
}

template <class T>
void PushObject(lua_State* L, T* p, std::shared_ptr<void> strong = {}, std::weak_ptr<void> weak = {},
                bool cache = true) {
    using U = std::remove_cv_t<T>;
    if (!p) { lua_pushnil(L); return; }
    if constexpr (HasIsDestroyed<U>) {
        if (p->IsDestroyed()) { lua_pushnil(L); return; }
    }
    U* obj = const_cast<U*>(p);
    ClassInfo* cls = nullptr;
    void* ptr = obj;
    const void* identity = obj;
    if constexpr (std::is_polymorphic_v<U>) {
        identity = dynamic_cast<const void*>(obj);
        cls = FindClass(L, typeid(*obj));
        if (cls) ptr = const_cast<void*>(identity);
    }
    if (!cls) {
        cls = FindClass(L, typeid(U));
        ptr = obj;
    }
    if (!cls) ThrowNotRegistered(typeid(U));
    bool weakHeld = !weak.expired();
    if constexpr (HasWeakFromThis<U>) {
        if (!strong && !weakHeld) {
            std::weak_ptr<void> w = obj->weak_from_this();
            if (!w.expired()) { weak = std::move(w); weakHeld = true; }
        }
    }
    PushBox(L, cls, ptr, identity, std::move(strong), std::move(weak), weakHeld, cache);
}

}  // namespace detail
}  // namespace lua
