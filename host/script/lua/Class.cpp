/*
 * Builds what a script sees of a host class. RegisterClass makes registry tables for members and
 * property accessors, a metatable for instances, and a global class table with a metatable of its
 * own, and records their references in one ClassInfo. The metamethods receive those tables as
 * closure upvalues, so the order in which SetClosure is given them must match the index each
 * function reads. Inheritance comes from chaining each table to the base's, which is why a base
 * has to be registered first. Class names and Constants share the dotted-path helpers that find or
 * create nested global tables.
 */
#include "host/script/lua/Class.h"

#include <cstdio>
#include <new>

#include "host/script/lua/StateCore.h"

namespace lua {
namespace detail {
namespace {

// The metamethods below are plain C boundaries: they hold only trivially
// destructible locals, so raising a Lua error from them is safe.

const char* KeyText(lua_State* L, int idx) {
    // Only real strings are read as text; a numeric key such as 5 is reported by its type,
    // "number".
    return lua_type(L, idx) == LUA_TSTRING ? lua_tostring(L, idx) : luaL_typename(L, idx);
}

// obj.key: methods (through the base chain), then property getters.
int InstanceIndex(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    // Not a raw get: the lookup has to follow the __index links set by NewChainedTable to reach
    // inherited members.
    lua_gettable(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    // The nil itself is the result, so reading an unknown key gives nil, while writing one raises
    // an error in InstanceNewIndex.
    if (lua_isnil(L, -1)) return 1;
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

// obj.key = value: property setters only; host objects take no new fields.
int InstanceNewIndex(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
        return 0;
    }
    lua_pop(L, 1);
    auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(3)));
    // No setter was found, so the getters decide which error fits: a getter means the property
    // exists but is read-only, none means the name is unknown.
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    if (!lua_isnil(L, -1)) return luaL_error(L, "property '%s' of %s is read-only", KeyText(L, 2), info->name.c_str());
    return luaL_error(L, "%s has no property or field '%s'", info->name.c_str(), KeyText(L, 2));
}

// Class.key (for keys not stored in the class table itself): static
// property getters, then the base class table, then methods.
int StaticIndex(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) {
        lua_call(L, 0, 1);
        return 1;
    }
    lua_pop(L, 1);
    // Upvalue 2 is nil for a class without a base. Otherwise the get runs the base table's own
    // StaticIndex, and so climbs the hierarchy one class at a time.
    if (lua_istable(L, lua_upvalueindex(2))) {
        lua_pushvalue(L, 2);
        lua_gettable(L, lua_upvalueindex(2));
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 1);
    }
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(3));
    return 1;
}

// Class.key = value: static setters; a static property without one is
// read-only; anything else is stored in the class table.
int StaticNewIndex(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) {
        lua_pushvalue(L, 3);
        lua_call(L, 1, 0);
        return 0;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    if (!lua_isnil(L, -1)) {
        auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(3)));
        return luaL_error(L, "static property '%s' of %s is read-only", KeyText(L, 2), info->name.c_str());
    }
    lua_pop(L, 1);
    // The pops above leave exactly table, key and value. The set is raw because an ordinary one
    // would enter this metamethod again.
    lua_rawset(L, 1);
    return 0;
}

// The scope keeps the core pointer, not the box, so it can still restore the running thread after
// the box is destroyed. With the magic cleared, ExactBox no longer accepts this memory as an
// object.
int BoxGc(lua_State* L) {
    if (Box* b = ToBox(L, 1)) {
        RunningScope scope(b->cls->core, L);  // an owned object's destructor may call Lua
        b->~Box();
        b->magic = 0;  // plain memory from here on
    }
    return 0;
}

// Compares the objects behind the boxes, so two separate boxes of one host object are equal.
// Anything that isn't a box gives false.
int BoxEq(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    lua_pushboolean(L, a && b && a->identity == b->identity);
    return 1;
}

int BoxToString(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (!b) return luaL_error(L, "not a host object");
    if (b->Alive()) lua_pushfstring(L, "%s: %p", b->cls->name.c_str(), b->identity);
    else lua_pushfstring(L, "%s (destroyed)", b->cls->name.c_str());
    return 1;
}

// A new table whose missing keys are looked up in the table of baseRef.
int NewChainedTable(lua_State* L, int baseRef) {
    lua_newtable(L);
    // The link is to the base's live table, not a copy, so members added to the base later are
    // visible in derived classes too.
    if (baseRef != LUA_NOREF) {
        lua_createtable(L, 0, 1);
        lua_rawgeti(L, LUA_REGISTRYINDEX, baseRef);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Sets a field of the table on top of the stack. The refs become upvalues 1, 2, ... in order, and
// info, if given, comes last. A missing ref still takes its place as nil: for a class without a
// base, StaticIndex gets getters, nil, members, and so finds members at 3 either way.
void SetClosure(lua_State* L, const char* field, lua_CFunction fn, std::initializer_list<int> refs, const void* info) {
    int n = 0;
    for (int ref : refs) {
        if (ref == LUA_NOREF) lua_pushnil(L);
        else lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        ++n;
    }
    if (info) {
        lua_pushlightuserdata(L, const_cast<void*>(info));
        ++n;
    }
    lua_pushcclosure(L, fn, n);
    lua_setfield(L, -2, field);
}

}  // namespace

ClassInfo* RegisterClass(lua_State* L, const std::type_info& type, std::string_view name,
                         const std::type_info* baseType, void* (*toBase)(void*), bool (*isDestroyed)(void*)) {
    // Registering a type again returns the first ClassInfo unchanged; the new name, base and
    // functions are ignored.
    if (ClassInfo* existing = FindClass(L, type)) return existing;
    StateCore* core = StateCore::From(L);
    if (!core) throw Error("classes can only be registered in a state made by lua::State");
    const ClassInfo* base = nullptr;
    if (baseType) {
        base = FindClass(L, *baseType);
        if (!base) throw Error("register the base class " + DemangledName(*baseType) + " before " + std::string(name));
    }
    // The address of this entry goes into closures and the registry below, so entries of
    // core->classes must stay where they are while the state is open.
    ClassInfo& info = core->classes.emplace_back();
    info.name = std::string(name);
    info.core = core;
    info.type = &type;
    info.base = base;
    info.toBase = toBase;
    info.isDestroyed = isDestroyed;
    info.membersRef = NewChainedTable(L, base ? base->membersRef : LUA_NOREF);
    info.gettersRef = NewChainedTable(L, base ? base->gettersRef : LUA_NOREF);
    info.settersRef = NewChainedTable(L, base ? base->settersRef : LUA_NOREF);
    info.staticGettersRef = NewChainedTable(L, base ? base->staticGettersRef : LUA_NOREF);
    info.staticSettersRef = NewChainedTable(L, base ? base->staticSettersRef : LUA_NOREF);

    // Instances.
    lua_createtable(L, 0, 6);
    SetClosure(L, "__index", InstanceIndex, {info.membersRef, info.gettersRef}, nullptr);
    SetClosure(L, "__newindex", InstanceNewIndex, {info.settersRef, info.gettersRef}, &info);
    lua_pushcfunction(L, BoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, BoxEq);
    lua_setfield(L, -2, "__eq");
    lua_pushcfunction(L, BoxToString);
    lua_setfield(L, -2, "__tostring");
    info.metatableRef = luaL_ref(L, LUA_REGISTRYINDEX);

    // The class table.
    lua_newtable(L);
    lua_createtable(L, 0, 2);
    SetClosure(L, "__index", StaticIndex,
               {info.staticGettersRef, base ? base->tableRef : LUA_NOREF, info.membersRef}, nullptr);
    SetClosure(L, "__newindex", StaticNewIndex, {info.staticSettersRef, info.staticGettersRef}, &info);
    lua_setmetatable(L, -2);
    // Two copies are needed: luaL_ref pops one and SetGlobalPath the other.
    lua_pushvalue(L, -1);
    info.tableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    SetGlobalPath(L, name);

    lua_pushlightuserdata(L, const_cast<std::type_info*>(&type));
    lua_pushlightuserdata(L, &info);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return &info;
}

// Leaves the table at the path on top of the stack, creating missing levels; an empty path gives
// the globals table. Access is raw, so metamethods on the globals or on a class table along the
// way don't run.
void PushTablePath(lua_State* L, std::string_view path) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    while (!path.empty()) {
        const size_t dot = path.find('.');
        const std::string_view part = path.substr(0, dot);
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            if (!lua_isnil(L, -1)) {
                // Drops the value found and its parent, so the stack is as it was on entry when
                // the error is thrown.
                lua_pop(L, 2);
                throw Error("cannot make a table at '" + std::string(part) + "': the name holds another value");
            }
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        // Removes the parent, so that just the current table stays on the stack from one level to
        // the next.
        lua_remove(L, -2);
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
}

// Pops the value on top of the stack and stores it under the path, e.g. "A.B.C" stores it as key
// "C" in table "A.B".
void SetGlobalPath(lua_State* L, std::string_view path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) {
        lua_pushlstring(L, path.data(), path.size());
        lua_insert(L, -2);
        lua_rawset(L, LUA_GLOBALSINDEX);
        return;
    }
    try {
        PushTablePath(L, path.substr(0, dot));
    } catch (...) {
        // The value is popped on failure too, so callers need no cleanup of their own.
        lua_pop(L, 1);
        throw;
    }
    const std::string_view last = path.substr(dot + 1);
    lua_pushlstring(L, last.data(), last.size());
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

// Pops the value on top of the stack into the referenced table. The set is raw, so it lands in
// this table even when a base has the same name.
void SetInRef(lua_State* L, int tableRef, const char* name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
    lua_pushstring(L, name);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

}  // namespace detail

Constants::Constants(lua_State* L, std::string_view name) : L_(L) {
    detail::PushTablePath(L, name);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    // Opening the same name again reuses its record, so one name never gets two. doc_ points into
    // core->constants, whose entries must therefore not move.
    if (StateCore* core = StateCore::From(L)) {
        for (auto& d : core->constants)
            if (d.name == name) doc_ = &d;
        if (!doc_) {
            doc_ = &core->constants.emplace_back();
            doc_->name = std::string(name);
        }
    }
}

// Frees just the registry reference; the table stays reachable through its global path. It uses
// L_, so this object must go before the state is closed.
Constants::~Constants() { luaL_unref(L_, LUA_REGISTRYINDEX, ref_); }

}  // namespace lua
