#include "host/script/lua/Callable.h"

#include <cxxabi.h>

#include <mutex>
#include <new>

namespace lua {
namespace detail {
namespace {

// The message of an error about to be raised. Kept outside every C++ frame
// so raising it leaves nothing to destroy.
thread_local std::string t_pending;

const char kSlotMetaKey = 0;

// A call of a slot already collected: a finaliser run in the same
// collection, or by the state's close, still holds a closure over it.
int CallCollected(lua_State* L, FunctionSlot* slot) {
    t_pending.assign("'").append(slot->count->name).append("' was called after it was collected (from a finaliser?)");
    return RaisePendingError(L);
}

// The slot is emptied, not destroyed: a closure over it may still be called
// from a finaliser (see CallCollected), and Lua keeps its memory until the
// last such closure goes. Emptied, it owns nothing, so that memory is
// released without a destructor.
int SlotGc(lua_State* L) {
    auto* slot = static_cast<FunctionSlot*>(lua_touserdata(L, 1));
    if (!slot || slot->call == CallCollected) return 0;
    slot->SetCall(CallCollected);
    slot->single = nullptr;
    std::vector<std::unique_ptr<Callable>> overloads;
    overloads.swap(slot->overloads);
    std::string().swap(slot->name);
    RunningScope scope(slot->core, L);  // a captured object's destructor may call Lua
    overloads.clear();
    return 0;
}

// The slot of an overloaded name: picks the overload first.
int CallOverloaded(lua_State* L, FunctionSlot* slot) {
    Bump(slot->count->calls);
    int n;
    {
        RunningScope scope(slot->core, L, slot->count);
        n = slot->Invoke(L);
    }
    if (n < 0) return RaisePendingError(L);  // only trivially destructible locals remain
    return n;
}

// The C function of closures without a trampoline: the slot is the upvalue.
int EnterByUpvalue(lua_State* L) {
    auto* slot = static_cast<FunctionSlot*>(lua_touserdata(L, lua_upvalueindex(1)));
    return slot->call(L, slot);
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

void FunctionSlot::SetCall(SlotCall fn) {
    call = fn;
    if (trampoline >= 0) g_trampolines[trampoline].call = fn;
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
// Pushes a closure over a new slot; `pooled` gives it a trampoline when one
// is free (functions registered once per state: the pool is not for
// values pushed again and again, which hold theirs until the state closes).
void PushSlot(lua_State* L, std::string name, std::unique_ptr<Callable> callable, OpCount& count, bool pooled) {
    void* mem = lua_newuserdata(L, sizeof(FunctionSlot));
    auto* slot = new (mem) FunctionSlot;
    slot->name = std::move(name);
    slot->count = &count;
    slot->call = callable->Dispatcher();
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
    lua_CFunction enter = EnterByUpvalue;
    // Only a state that gives its entries back when it closes takes any.
    if (pooled && slot->core) {
        const int n = TakeTrampoline(slot, *slot->core);
        if (n >= 0) enter = TrampolineFunction(n);
    }
    lua_pushcclosure(L, enter, 1);  // the upvalue keeps the slot alive
}
}  // namespace

void PushFunction(lua_State* L, std::string name, std::unique_ptr<Callable> callable) {
    OpCount& count = CountFor(name);
    PushSlot(L, std::move(name), std::move(callable), count, false);
}

void SetFunction(lua_State* L, int tableIdx, const char* name, std::string qualified,
                 std::unique_ptr<Callable> callable, std::string_view cls) {
    tableIdx = AbsIndex(L, tableIdx);
    lua_pushstring(L, name);
    lua_rawget(L, tableIdx);
    if (FunctionSlot* slot = SlotOf(L, -1)) {
        // A second overload: the name now takes the generic path, closures
        // taken earlier too.
        slot->overloads.push_back(std::move(callable));
        slot->single = nullptr;
        slot->SetCall(CallOverloaded);
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 1);
    lua_pushstring(L, name);
    OpCount& count = CountFor(qualified, cls, name);
    PushSlot(L, std::move(qualified), std::move(callable), count, true);
    lua_rawset(L, tableIdx);
}

// --- the trampoline pool -------------------------------------------------

namespace {
// States may be opened and closed on more than one thread.
std::mutex g_poolMutex;

// The free entries, lowest last so they go first. Never longer than at the
// start, so giving entries back allocates nothing.
std::vector<int>& FreeList() {
    static std::vector<int> list = [] {
        std::vector<int> v(kTrampolines);
        for (int i = 0; i < kTrampolines; ++i) v[static_cast<size_t>(i)] = kTrampolines - 1 - i;
        return v;
    }();
    return list;
}
}  // namespace

int TakeTrampoline(FunctionSlot* slot, StateCore& core) {
    std::vector<int>& held = core.trampolines;
    if (held.size() == held.capacity()) held.reserve(held.empty() ? 64 : 2 * held.size());  // nothing below throws
    const std::lock_guard<std::mutex> lock(g_poolMutex);
    std::vector<int>& freeList = FreeList();
    if (freeList.empty()) return -1;
    const int n = freeList.back();
    freeList.pop_back();
    g_trampolines[n] = {slot->call, slot};
    slot->trampoline = n;
    held.push_back(n);
    return n;
}

void ReleaseTrampolines(std::vector<int>& entries) {
    if (entries.empty()) return;
    const std::lock_guard<std::mutex> lock(g_poolMutex);
    std::vector<int>& freeList = FreeList();
    for (int n : entries) {
        g_trampolines[n] = {};
        freeList.push_back(n);
    }
    entries.clear();
}

int FreeTrampolines() {
    const std::lock_guard<std::mutex> lock(g_poolMutex);
    return static_cast<int>(FreeList().size());
}

}  // namespace detail
}  // namespace lua
