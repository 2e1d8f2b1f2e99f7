/*
 * Wraps host objects in Lua userdata and turns userdata back into typed C++ pointers. PushBox puts
 * an address in a Box, and a weak-valued table in the registry lets it find the box already made
 * for the same identity. ReadObject goes the other way: ToBox recognises our userdata, CastTo
 * walks the registered base chain to the wanted type, and the liveness check comes last. Class
 * records must already be in the registry, keyed by the address of their type_info, for FindClass
 * to find them.
 */
#include "host/script/lua/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <new>

#include "host/script/lua/Error.h"
#include "host/script/lua/Stack.h"
#include "host/script/lua/StateCore.h"

namespace lua {
namespace detail {

// Registry key of the weak table address -> box, so one object keeps one
// userdata (Lua's == and table keys then work on host objects).
static const char kObjectsKey = 0;

// An unregistered type reads as nil from the registry, which lua_touserdata turns into a null
// result.
ClassInfo* FindClass(lua_State* L, const std::type_info& type) {
    lua_pushlightuserdata(L, const_cast<std::type_info*>(&type));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return cls;
}

Box* ToBox(lua_State* L, int idx) {
    // The size is compared before the cast, so the magic number is read only from a block large
    // enough to hold a Box.
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_objlen(L, idx) != sizeof(Box)) return nullptr;
    auto* b = static_cast<Box*>(lua_touserdata(L, idx));
    return b->magic == Box::kMagic ? b : nullptr;
}

void* CastTo(const Box* box, const std::type_info& want) {
    void* p = box->ptr;
    for (const ClassInfo* c = box->cls; c; c = c->base) {
        if (*c->type == want) return p;
        // The address may shift at each step, for example when the base is not first in the
        // derived class's layout, so the comparison must come before the conversion.
        if (c->toBase) p = c->toBase(p);
    }
    return nullptr;
}

static void PushObjectsTable(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kObjectsKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, const_cast<char*>(&kObjectsKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void PushBox(lua_State* L, ClassInfo* cls, void* ptr, const void* identity, std::shared_ptr<void> strong,
             std::weak_ptr<void> weak, bool weakHeld, bool cache) {
    if (cache) {
        PushObjectsTable(L);
        lua_pushlightuserdata(L, const_cast<void*>(identity));
        lua_rawget(L, -2);
        // A box whose object is gone is not reused, since a new object may now live at the same
        // address; the code below then replaces its entry.
        if (Box* b = ToBox(L, -1); b && b->Alive()) {
            bool reuse = b->cls->DerivesFrom(cls);
            if (!reuse && cls->DerivesFrom(b->cls)) {
                // First seen through a base; now known more precisely.
                b->cls = cls;
                b->ptr = ptr;
                lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
                lua_setmetatable(L, -2);
                reuse = true;
            }
            if (reuse) {
                // Reuse can add a hold the box lacked but never replaces or drops one, so an
                // object first pushed by plain address becomes shared once it is pushed with
                // ownership.
                if (strong && !b->strong) b->strong = std::move(strong);
                if (weakHeld && !b->weakHeld) {
                    b->weak = std::move(weak);
                    b->weakHeld = true;
                }
                lua_remove(L, -2);
                return;
            }
        }
        lua_pop(L, 1);
    }
    void* mem = lua_newuserdata(L, sizeof(Box));
    Box* b = new (mem) Box;
    b->ptr = ptr;
    b->cls = cls;
    b->identity = identity;
    b->strong = std::move(strong);
    b->weak = std::move(weak);
    b->weakHeld = weakHeld;
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
    lua_setmetatable(L, -2);
    if (cache) {
        lua_pushlightuserdata(L, const_cast<void*>(identity));
        lua_pushvalue(L, -2);
        // The stack is now table, box, key, box, so the table sits at -4.
        lua_rawset(L, -4);
        lua_remove(L, -2);
    }
}

ObjectStatus ReadObject(lua_State* L, int idx, const std::type_info& want, void** out,
                        std::shared_ptr<void>* keep, const Box** boxOut) {
    *out = nullptr;
    if (lua_isnoneornil(L, idx)) return ObjectStatus::Nil;
    Box* b = ToBox(L, idx);
    if (!b) return ObjectStatus::WrongType;
    void* p = CastTo(b, want);
    if (!p) return ObjectStatus::WrongType;
    if (boxOut) *boxOut = b;
    if (b->weakHeld && !b->strong) {
        // Locking comes before the isDestroyed call so that the object cannot be freed while it is
        // being asked or, through keep, used.
        std::shared_ptr<void> s = b->weak.lock();
        if (!s) return ObjectStatus::Destroyed;
        if (b->cls->isDestroyed && b->cls->isDestroyed(b->ptr)) return ObjectStatus::Destroyed;
        if (keep) *keep = std::move(s);
    } else {
        if (!b->Alive()) return ObjectStatus::Destroyed;
        if (keep) *keep = b->strong;
    }
    *out = p;
    return ObjectStatus::Ok;
}

std::string DescribeValue(lua_State* L, int idx) {
    if (Box* b = ToBox(L, idx)) return b->Alive() ? b->cls->name : b->cls->name + " (destroyed)";
    if (lua_type(L, idx) == LUA_TNUMBER || lua_type(L, idx) == LUA_TSTRING) {
        // lua_tostring rewrites a number in place, so a copy is converted and the caller's slot
        // keeps its type.
        lua_pushvalue(L, idx);
        std::string s = lua_tostring(L, -1);
        lua_pop(L, 1);
        return s;
    }
    return luaL_typename(L, idx);
}

std::string DemangledName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && name) ? name : type.name();
    std::free(name);
    return out;
}

void ThrowNotRegistered(const std::type_info& type) {
    throw Error("host class " + DemangledName(type) + " is not registered with Lua");
}

void ThrowExpected(lua_State* L, int idx, const char* expected) {
    std::string got;
    if (Box* b = ToBox(L, idx)) got = b->Alive() ? b->cls->name : b->cls->name + " (destroyed)";
    else got = luaL_typename(L, idx);
    throw TypeError(std::string(expected) + " expected, got " + got);
}

}  // namespace detail
}  // namespace lua
