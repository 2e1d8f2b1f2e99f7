#include "host/script/lua/Callable.h"

#include <cxxabi.h>

#include <new>

namespace lua {
namespace detail {
namespace {

// The message of an error about to be raised. Kept outside every C++ frame
// so raising it leaves nothing to destroy.
thread_local std::string t_pending;

const char kSlotMetaKey = 0;

int SlotGc(lua_State* L) {
    auto* slot = static_cast<FunctionSlot*>(lua_touserdata(L, 1));
    if (slot) {
        RunningScope scope(slot->core, L);  // a captured object's destructor may call Lua
        slot->~FunctionSlot();
    }
    return 0;
}

std::string ArgumentsOnStack(lua_State* L) {
    std::string out = "(";
    for (int i = 1, n = lua_gettop(L); i <= n; ++i) {
        if (i > 1) out += ", ";
        Box* b = ToBox(L, i);
        out += b ? b->cls->name : luaL_typename(L, i);
    }
    return out + ")";
}

// The slot of a closure made by PushFunction at idx, or none.
FunctionSlot* SlotOf(lua_State* L, int idx) {
    if (!lua_iscfunction(L, idx) || !lua_getupvalue(L, idx, 1)) return nullptr;
    FunctionSlot* slot = nullptr;
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
        lua_pushlightuserdata(L, const_cast<char*>(&kSlotMetaKey));
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_rawequal(L, -1, -2)) slot = static_cast<FunctionSlot*>(lua_touserdata(L, -3));
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    return slot;
}

}  // namespace

int Dispatch(lua_State* L) {
    auto* slot = static_cast<FunctionSlot*>(lua_touserdata(L, lua_upvalueindex(1)));
    Bump(slot->count->calls);
    int n;
    {
        RunningScope scope(slot->core, L, slot->count);
        n = slot->Invoke(L);
    }
    if (n < 0) return RaisePendingError(L);  // only trivially destructible locals remain
    return n;
}

void SetPendingError(std::string message) { t_pending = std::move(message); }

int RaisePendingError(lua_State* L) {
    luaL_where(L, 1);
    lua_pushlstring(L, t_pending.data(), t_pending.size());
    lua_concat(L, 2);
    return lua_error(L);
}

int FunctionSlot::Invoke(lua_State* L) {
    try {
        Callable* c = nullptr;
        if (overloads.size() == 1) {
            c = overloads.front().get();
        } else {
            for (auto& o : overloads)
                if (o->Match(L)) { c = o.get(); break; }
            if (!c) {
                std::string candidates;
                for (auto& o : overloads) candidates += (candidates.empty() ? "" : ", ") + o->Describe();
                t_pending = "no overload of '" + name + "' takes " + ArgumentsOnStack(L) + "; it takes " + candidates;
                return -1;
            }
        }
        return c->Call(L);
    } catch (...) {
        return Fail(L);
    }
}

int FunctionSlot::Fail(lua_State*) {
    try {
        throw;
    } catch (const ArgumentError& e) {
        BadArgument(e.index, e.self, e.what());
    } catch (const std::exception& e) {
        // A TypeError from the callable itself (one while reading the
        // arguments became an ArgumentError) is an error like any other.
        t_pending = name + ": " + e.what();
    } catch (...) {
        // A foreign exception is Lua's own error unwinding (an out-of-memory
        // error raised by an API call above); it must go on.
        const std::type_info* type = abi::__cxa_current_exception_type();
        if (!type) throw;
        t_pending = name + ": C++ exception of type " + DemangledName(*type);
    }
    return -1;
}

void FunctionSlot::BadArgument(int index, bool self, const char* what) {
    if (self)
        t_pending = "calling '" + name + "' on bad self (" + what + "; call methods with ':')";
    else
        t_pending = "bad argument #" + std::to_string(index) + " to '" + name + "' (" + what + ")";
}

void ThrowBadObject(lua_State* L, int idx, ObjectStatus status, const std::type_info& want) {
    if (status == ObjectStatus::Destroyed)
        throw TypeError(DemangledName(want) + " object has been destroyed");
    ThrowExpected(L, idx, DemangledName(want).c_str());
}

namespace {
void PushSlot(lua_State* L, std::string name, std::unique_ptr<Callable> callable, OpCount& count) {
    void* mem = lua_newuserdata(L, sizeof(FunctionSlot));
    auto* slot = new (mem) FunctionSlot;
    slot->name = std::move(name);
    slot->count = &count;
    const lua_CFunction dispatcher = callable->Dispatcher();
    slot->single = callable.get();
    slot->overloads.push_back(std::move(callable));
    slot->core = StateCore::From(L);
    lua_pushlightuserdata(L, const_cast<char*>(&kSlotMetaKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, SlotGc);
        lua_setfield(L, -2, "__gc");
        lua_pushlightuserdata(L, const_cast<char*>(&kSlotMetaKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, dispatcher, 1);
}
}  // namespace

void PushFunction(lua_State* L, std::string name, std::unique_ptr<Callable> callable) {
    OpCount& count = CountFor(name);
    PushSlot(L, std::move(name), std::move(callable), count);
}

void SetFunction(lua_State* L, int tableIdx, const char* name, std::string qualified,
                 std::unique_ptr<Callable> callable, std::string_view cls) {
    tableIdx = AbsIndex(L, tableIdx);
    lua_pushstring(L, name);
    lua_rawget(L, tableIdx);
    if (FunctionSlot* slot = SlotOf(L, -1)) {
        // A second overload: the name now takes the generic path, under a
        // closure of its own (closures taken earlier defer to it too).
        slot->overloads.push_back(std::move(callable));
        slot->single = nullptr;
        lua_getupvalue(L, -1, 1);
        lua_pushstring(L, name);
        lua_insert(L, -2);
        lua_pushcclosure(L, Dispatch, 1);
        lua_rawset(L, tableIdx);
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 1);
    lua_pushstring(L, name);
    OpCount& count = CountFor(qualified, cls, name);
    PushSlot(L, std::move(qualified), std::move(callable), count);
    lua_rawset(L, tableIdx);
}

}  // namespace detail
}  // namespace lua
