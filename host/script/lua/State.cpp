/*
 * Opens, drives and closes a Lua state. Constructing a State stores the core's address in the
 * registry, builds the traceback handler and adds the host's module searcher. Scripts then pass
 * through a CallFrame, which loads a chunk, invokes it and sends failures to the log, and for load
 * and run errors also to lastError and the error sink. Value keeps Lua values alive through
 * registry references that share the core and go inert when it closes. Closing during a call is
 * put off until the outermost call has returned.
 */
#include "host/script/lua/State.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "engine/core/Log.h"
#include "host/script/lua/Callable.h"
#include "host/script/lua/Class.h"

namespace lua {

const char StateCore::kRegistryKey = 0;

// Gives null for a state whose registry has no core, and works from a coroutine too, because all
// threads of a state share one registry.
StateCore* StateCore::From(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kRegistryKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* core = static_cast<StateCore*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return core;
}

// Fills the cache slot for a name with registry references to its parts: "a.b.c" gives three
// strings and leaves plain at LUA_NOREF, while "print" gives one, which plain repeats.
const CachedName& StateCore::InternName(lua_State* Ls, std::string_view name) {
    CachedName& c = names[NameSlot(name)];
    // The slot may hold another name's parts; without the unref their strings would stay in the
    // registry until the state closes.
    for (int ref : c.parts) luaL_unref(Ls, LUA_REGISTRYINDEX, ref);
    c.parts.clear();
    c.text.assign(name.data(), name.size());
    std::string_view rest = name;
    for (;;) {
        const size_t dot = rest.find('.');
        const std::string_view part = rest.substr(0, dot);
        lua_pushlstring(Ls, part.data(), part.size());
        c.parts.push_back(luaL_ref(Ls, LUA_REGISTRYINDEX));
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    c.plain = c.parts.size() == 1 ? c.parts[0] : LUA_NOREF;
    return c;
}

namespace {

void CloseNow(StateCore& core) {
    if (!core.L) return;
    lua_State* L = core.L;
    core.open = false;  // from here every reference is inert, also in finalisers run by lua_close
    core.closeRequested = false;
    core.running = nullptr;
    lua_close(L);
    core.L = nullptr;
    // Only now can no finaliser call them any more.
    detail::ReleaseTrampolines(core.trampolines);
}

int Panic(lua_State* L) {
    const char* msg = lua_tostring(L, -1);
    engine::LogError(std::string("unprotected Lua error: ") + (msg ? msg : "(no message)"));
    std::abort();
}

// The message handler of every protected call: the error text with the
// Lua traceback appended (debug.traceback as it was when the state opened).
int MessageHandler(lua_State* L) {
    if (!lua_isstring(L, 1)) {
        // An error object that is not a string is shown through its __tostring when that yields
        // text; otherwise its type name stands in for it.
        if (!luaL_callmeta(L, 1, "__tostring") || !lua_isstring(L, -1))
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        lua_replace(L, 1);
    }
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    lua_pushvalue(L, 1);
    // Level 2 leaves traceback and this handler out of the trace.
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

bool IsCallable(lua_State* L, int idx) {
    if (lua_isfunction(L, idx)) return true;
    if (!luaL_getmetafield(L, idx, "__call")) return false;
    lua_pop(L, 1);
    return true;
}

// Pushes the value at a dotted path using raw lookups only (never raises);
// nil when any step is missing or not a table.
void PushRawPath(lua_State* L, std::string_view path) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (;;) {
        const size_t dot = path.find('.');
        const std::string_view part = path.substr(0, dot);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (dot == std::string_view::npos) return;
        path.remove_prefix(dot + 1);
    }
}

// The same walk honouring metatables (module tables that inherit through
// __index); run as a protected call since a metamethod may raise.
int ResolvePath(lua_State* L) {
    size_t len = 0;
    const char* s = lua_tolstring(L, 1, &len);
    const char* end = s + len;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (;;) {
        const void* found = std::memchr(s, '.', static_cast<size_t>(end - s));
        const char* dot = found ? static_cast<const char*>(found) : end;
        const int t = lua_type(L, -1);
        if (t != LUA_TTABLE) {
            // A userdata is followed only when it has an __index; other non-tables end the walk
            // with nil before lua_gettable could raise on them.
            if (t != LUA_TUSERDATA || !luaL_getmetafield(L, -1, "__index")) {
                lua_pushnil(L);
                return 1;
            }
            lua_pop(L, 1);
        }
        lua_pushlstring(L, s, static_cast<size_t>(dot - s));
        lua_gettable(L, -2);
        lua_remove(L, -2);
        if (dot == end) return 1;
        s = dot + 1;
    }
}

// Runs as a Lua function so that FullGc can call it protected: finalisers run by the collection
// may raise.
int CollectAll(lua_State* L) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

// package.loaders[2]: asks the host's loader for the module's bytes.
int SearchImpl(StateCore* core, lua_State* L) {
    // Leaves either a loader function or a text on the stack and returns 1, or returns -1 with the
    // error pending, so that the caller can raise it once the strings here are destroyed.
    try {
        size_t len = 0;
        const char* p = lua_tolstring(L, 1, &len);
        if (!p) {
            // A text result makes require go on to the next searcher and add the text to its final
            // message if none finds the module.
            lua_pushliteral(L, "\n\tno host script (module name is not a string)");
            return 1;
        }
        const std::string name(p, len);
        if (!core->loader) {
            lua_pushliteral(L, "\n\tno host script loader");
            return 1;
        }
        std::optional<std::string> bytes = core->loader(name);
        if (!bytes) {
            lua_pushfstring(L, "\n\tno host script '%s'", name.c_str());
            return 1;
        }
        // The "@" makes Lua show the name as a file name in messages and tracebacks.
        const std::string chunk = "@" + name;
        if (luaL_loadbufferx(L, bytes->data(), bytes->size(), chunk.c_str(), core->allowBytecode ? "bt" : "t") != 0) {
            const char* msg = lua_tostring(L, -1);
            detail::SetPendingError("error loading module '" + name + "':\n\t" + (msg ? msg : "?"));
            return -1;
        }
        return 1;
    } catch (const std::exception& e) {
        const char* name = lua_tostring(L, 1);
        detail::SetPendingError(std::string("error loading module '") + (name ? name : "?") + "': " + e.what());
        return -1;
    }
}

int HostSearcher(lua_State* L) {
    auto* core = static_cast<StateCore*>(lua_touserdata(L, lua_upvalueindex(1)));
    // n outlives the block below, whose end closes the scope before any error is raised: a Lua
    // error may leave by longjmp and skip destructors.
    int n;
    {
        detail::RunningScope scope(core, L);  // a loader calling Lua stays on this thread
        n = SearchImpl(core, L);
    }
    if (n < 0) return detail::RaisePendingError(L);  // only trivially destructible locals remain
    return n;
}

void InstallSearcher(lua_State* L, StateCore* core) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_getfield(L, -1, "searchers");
    }
    if (lua_istable(L, -1)) {
        const int n = static_cast<int>(lua_objlen(L, -1));
        // Shifts the searchers up from the top so that none is overwritten: with four, 4 goes to
        // 5, 3 to 4 and 2 to 3, which frees slot 2. Slot 1, the package.preload searcher, stays
        // first.
        for (int i = n; i >= 2; --i) {
            lua_rawgeti(L, -1, i);
            lua_rawseti(L, -2, i + 1);
        }
        lua_pushlightuserdata(L, core);
        lua_pushcclosure(L, HostSearcher, 1);
        lua_rawseti(L, -2, 2);
    }
    lua_pop(L, 2);
}

}  // namespace

// --- State ------------------------------------------------------------------

State::State() : core_(std::make_shared<StateCore>()) {
    lua_State* L = luaL_newstate();
    if (!L) throw std::runtime_error("cannot create a Lua state");
    lua_atpanic(L, Panic);
    core_->L = L;
    core_->open = true;
    // The libraries must be open before debug.traceback is read and before the searcher list is
    // changed.
    luaL_openlibs(L);
    lua_pushlightuserdata(L, const_cast<char*>(&StateCore::kRegistryKey));
    lua_pushlightuserdata(L, core_.get());
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_remove(L, -2);
    lua_pushcclosure(L, MessageHandler, 1);
    core_->handlerRef = luaL_ref(L, LUA_REGISTRYINDEX);
    core_->handlerFunction = MessageHandler;
    InstallSearcher(L, core_.get());
    // The bottom slot of the main thread holds the handler for calls made
    // from outside Lua; nothing ever pops below it.
    lua_settop(L, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, core_->handlerRef);
}

State::~State() { Close(); }

void State::Close() {
    if (!core_->L) return;
    if (core_->callDepth > 0 || core_->running) {
        // Lua cannot close the state it runs in: finish when the outermost call returns.
        core_->closeRequested = true;
        // The State may be destroyed before that call returns, so the core owns itself until
        // FinishDeferredClose takes this reference back.
        core_->self = core_;
        return;
    }
    CloseNow(*core_);
}

bool State::RunScript(std::string_view name) {
    if (!core_->open) return false;
    std::optional<std::string> bytes;
    try {
        if (core_->loader) bytes = core_->loader(name);
    } catch (const std::exception& e) {
        engine::LogError("Lua script " + std::string(name) + ": the script loader failed: " + e.what());
        return false;
    }
    if (!bytes) {
        engine::LogError("Lua script " + std::string(name) + " not found");
        return false;
    }
    CallFrame frame(*core_, name);
    if (!frame.Load(*bytes, "@" + std::string(name))) return false;
    return frame.Invoke(0, 0);
}

// Unlike in RunScript the chunk name is passed as given, so without a leading "@" or "=" Lua shows
// it as quoted source text.
bool State::DoString(std::string_view code, std::string_view chunkName) {
    if (!core_->open) return false;
    CallFrame frame(*core_, chunkName);
    if (!frame.Load(code, chunkName)) return false;
    return frame.Invoke(0, 0);
}

void State::FullGc() {
    if (!core_->open) return;
    CallFrame frame(*core_, "garbage collection");
    lua_pushcfunction(frame.L(), CollectAll);
    frame.Pushed(1);
    frame.Invoke(0, 0);
}

size_t State::MemoryBytes() const {
    if (!core_->open) return 0;
    // LUA_GCCOUNT gives whole kilobytes and LUA_GCCOUNTB the remaining bytes: 3 and 100 make 3172.
    return static_cast<size_t>(lua_gc(core_->L, LUA_GCCOUNT, 0)) * 1024u +
           static_cast<size_t>(lua_gc(core_->L, LUA_GCCOUNTB, 0));
}

void State::SetGlobalFromTop(std::string_view name) { detail::SetGlobalPath(core_->CallThread(), name); }

// Leaves one value on the stack in both cases: a false result means that nil was pushed, and it
// still has to be popped.
bool State::PushGlobalRaw(std::string_view name) {
    PushRawPath(core_->CallThread(), name);
    return !lua_isnil(core_->CallThread(), -1);
}

// --- CallFrame --------------------------------------------------------------

void CallFrame::PushDotted(std::string_view name, const CachedName* c) {
    // A slot never filled matches an empty name without its parts.
    if (!c || c->parts.empty()) c = &core_.InternName(L_, name);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, c->parts[0]);
    lua_rawget(L_, LUA_GLOBALSINDEX);
    for (size_t i = 1; i < c->parts.size(); ++i) {
        // A value that is not a table before the last part gives nil, while the last value may
        // have any type.
        if (lua_type(L_, -1) != LUA_TTABLE) {
            lua_pop(L_, 1);
            lua_pushnil(L_);
            return;
        }
        lua_rawgeti(L_, LUA_REGISTRYINDEX, c->parts[i]);
        lua_rawget(L_, -2);
        lua_remove(L_, -2);
    }
}

// Success leaves the callable on the stack, counted in pushed_; failure logs the reason and leaves
// the stack as it was.
bool CallFrame::PushCallable(std::string_view name) {
    PushRawPath(L_, name);
    if (IsCallable(L_, -1)) {
        ++pushed_;
        return true;
    }
    lua_pop(L_, 1);
    // Not found by raw lookups: try again through metatables.
    lua_pushcfunction(L_, ResolvePath);
    lua_pushlstring(L_, name.data(), name.size());
    if (lua_pcall(L_, 1, 1, ErrFunc(1)) != 0) {
        // The error message now lies on the stack and ReportError will subtract one, so it is
        // counted first.
        ++pushed_;
        ReportError();
        return false;
    }
    if (IsCallable(L_, -1)) {
        ++pushed_;
        return true;
    }
    if (lua_isnil(L_, -1))
        engine::LogError("Lua function " + std::string(name) + " not found");
    else
        engine::LogError("Lua global " + std::string(name) + " is not a function (a " + luaL_typename(L_, -1) +
                         " value)");
    lua_pop(L_, 1);
    return false;
}

bool CallFrame::NotCallableFailure(lua_State* L, int status, std::string_view name) {
    // Calling what is not callable fails with exactly this text, before any
    // Lua code runs (so without a position prefix).
    static constexpr char kPrefix[] = "attempt to call a ";
    const char* msg = status == LUA_ERRRUN ? lua_tostring(L, -1) : nullptr;
    // "attempt to call a nil value" passes this test; "x.lua:3: attempt to call a nil value" comes
    // from running code and does not.
    if (!msg || std::strncmp(msg, kPrefix, sizeof kPrefix - 1) != 0) return false;
    // A callable value did run (and raised that text itself).
    PushRawPath(L, name);
    const bool ran = IsCallable(L, -1);
    lua_pop(L, 1);
    return !ran;
}

void CallFrame::ReportTopError(lua_State* L, std::string_view what) {
    const char* msg = lua_tostring(L, -1);
    std::string message = msg ? msg : "(no message)";
    lua_pop(L, 1);
    engine::LogError("Lua error in " + std::string(what) + ": " + message);
    NotifyError(StateCore::From(L), what, std::move(message));
}

void CallFrame::NotifyError(StateCore* core, std::string_view what, std::string message) {
    if (!core) return;
    core->lastError = std::move(message);
    if (core->errorSink) core->errorSink(what, core->lastError);
}

// Takes the error message off the stack on both paths, but logs and notifies only when the failure
// was not a missing callable.
CallFrame::Quick CallFrame::QuickFailed(StateCore& core, int status, std::string_view name) {
    if (NotCallableFailure(core.L, status, name)) {
        lua_pop(core.L, 1);
        return Quick::NotCallable;
    }
    ReportTopError(core.L, name);
    return Quick::Failed;
}

// On true the message has been popped and uncounted without a log entry; on false it is still
// there for ReportError.
bool CallFrame::FailedBeforeRunning(int status) {
    if (!NotCallableFailure(L_, status, name_)) return false;
    lua_pop(L_, 1);
    --pushed_;
    notCallable_ = true;
    return true;
}

void CallFrame::ReportError() {
    ReportTopError(L_, what_);
    --pushed_;
}

// Argument and result errors are only logged; unlike Lua errors they set no lastError and reach no
// sink.
void CallFrame::ReportArgumentError(const char* message) {
    engine::LogError("Lua call " + std::string(what_) + ": cannot pass an argument: " + message);
}

void CallFrame::ReportResultError(std::string_view what, const char* message) {
    engine::LogError("Lua call " + std::string(what) + ": unexpected result: " + message);
}

bool CallFrame::Load(std::string_view bytes, std::string_view chunkName) {
    const std::string name(chunkName);
    if (luaL_loadbufferx(L_, bytes.data(), bytes.size(), name.c_str(), core_.allowBytecode ? "bt" : "t") == 0) {
        ++pushed_;
        return true;
    }
    const char* msg = lua_tostring(L_, -1);
    std::string message = msg ? msg : "(no message)";
    lua_pop(L_, 1);
    engine::LogError("Lua script " + std::string(what_) + " does not compile: " + message);
    NotifyError(&core_, what_, std::move(message));
    return false;
}

void CallFrame::FinishDeferredClose(StateCore& core) {
    if (core.running) return;  // still inside Lua entered some other way
    // Taking self ends the core's ownership of itself, and keep holds the core until CloseNow is
    // done with it.
    std::shared_ptr<StateCore> keep = std::move(core.self);
    CloseNow(core);
}

// --- Value ------------------------------------------------------------------

Value::Value(lua_State* L, int idx) {
    StateCore* core = StateCore::From(L);
    if (!core) throw Error("Lua references need a state made by lua::State");
    lua_pushvalue(L, idx);
    // luaL_ref takes the copy off the stack; for nil it gives LUA_REFNIL, a negative number, which
    // is why Slot and PushTo test for ref >= 0.
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    slot_ = std::make_shared<Slot>();
    slot_->core = core->shared_from_this();
    slot_->ref = ref;
    slot_->origin = core->calling;
}

Value::Slot::~Slot() {
    // After the close lua_close has freed the registry, so there is nothing to release; the slot's
    // shared core is still readable.
    if (core->open && ref >= 0) luaL_unref(core->L, LUA_REGISTRYINDEX, ref);
}

int Value::PushTo(lua_State* L) const {
    // Only into the state it came from (any of its threads).
    const bool usable = slot_ && slot_->core->open && slot_->ref >= 0 &&
                        (L == slot_->core->L || StateCore::From(L) == slot_->core.get());
    if (usable) lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
    else lua_pushnil(L);
    return 1;
}

bool Value::RawEquals(const Value& other) const {
    // Two empty Values are equal, but an empty one differs from one that holds Lua's nil, since
    // that has a slot.
    if (!slot_ || !other.slot_) return !slot_ && !other.slot_;
    if (slot_ == other.slot_) return true;
    // Once the state is closed, two Values with separate slots can no longer be compared and count
    // as different.
    if (slot_->core != other.slot_->core || !slot_->core->open) return false;
    lua_State* L = slot_->core->L;
    PushTo(L);
    other.PushTo(L);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

}  // namespace lua
