#include "host/script/LuaHost.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/TimerCore.h"
#include "engine/files/Files.h"
#include "engine/files/SafePath.h"
#include "host/core/ConstTable.h"
#include "host/core/ManagerGlobals.h"
#include "host/resources/ResourceManager.h"
#include "host/script/BuiltinScripts.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/script/ScriptArg_lua.h"
#include "host/script/ScriptFunction.h"
#include "host/script/lua/Lua.h"
#include "host/base/DebugInfo.h"
#include "host/base/Messenger.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

namespace {

const ScriptFunction kMain{"Main", "none", "once, after \"GameLogic/Main.lua\" has run"};
const ScriptFunction kOnHotReload{"OnHotReload", "module name",
                                  "under `velto dev`, after a changed script's module was reloaded (when defined)"};

// The coroutine helper's timers: one core per state, freed with it. Its
// pass runs from the built-in script's __RunFrameTasks, the first Update
// listener of the frame loop.
struct FrameTimers {
    engine::TimerCore core{[](engine::TimeKind kind) -> double {
        if (!engine::Engine::HasCurrent()) return 0.0;
        const engine::TimeState& t = engine::Time();
        switch (kind) {
            case engine::TimeKind::Game: return t.time;
            case engine::TimeKind::Unscaled: return t.unscaledTime;
            case engine::TimeKind::Frames: return static_cast<double>(t.frameCount);
        }
        return t.time;
    }};
};

// A handle as one Lua number: the slot's index above 32 bits, its generation below.
constexpr double kIndexScale = 4294967296.0;

FrameTimers& TimersOf(lua_State* L) { return *static_cast<FrameTimers*>(lua_touserdata(L, lua_upvalueindex(1))); }

int AddFrameTimer(lua_State* L, bool repeat) {
    const int kind = static_cast<int>(luaL_checkinteger(L, 1));
    if (kind < 0 || kind > 2) return luaL_error(L, "unknown time kind %d", kind);
    const double delay = luaL_checknumber(L, 2);
    if (repeat && !(delay > 0)) return luaL_error(L, "a repeating timer needs a period above 0");
    luaL_checktype(L, 3, LUA_TFUNCTION);
    lua::Function fn(L, 3);
    engine::TimerCore::Spec spec;
    spec.delay = delay;
    spec.repeat = repeat ? delay : 0.0;
    spec.kind = static_cast<engine::TimeKind>(kind);
    const engine::TimerHandle h = TimersOf(L).core.Add(spec, [fn] { fn(); });
    lua_pushnumber(L, static_cast<double>(h.index) * kIndexScale + static_cast<double>(h.generation));
    return 1;
}
int FrameTimerAfter(lua_State* L) { return AddFrameTimer(L, false); }
int FrameTimerEvery(lua_State* L) { return AddFrameTimer(L, true); }
int FrameTimerKill(lua_State* L) {
    const double x = luaL_checknumber(L, 1);
    engine::TimerHandle h;
    if (x >= 0 && x < kIndexScale * kIndexScale) {
        const double index = std::floor(x / kIndexScale);
        h.index = static_cast<uint32_t>(index);
        h.generation = static_cast<uint32_t>(x - index * kIndexScale);
    }
    TimersOf(L).core.Kill(h);
    return 0;
}
int FrameTimerRun(lua_State* L) {
    TimersOf(L).core.Run();
    return 0;
}
int FrameTimersCollect(lua_State* L) {
    static_cast<FrameTimers*>(lua_touserdata(L, 1))->~FrameTimers();
    return 0;
}

// The built-in script's "__FrameTimers": After/Every(kind, delay, fn) give a
// handle, Kill(handle), Run() one pass; Game, Unscaled, Frames the kinds.
void PushFrameTimers(lua_State* L) {
    lua_newtable(L);
    const int table = lua_gettop(L);
    new (lua_newuserdata(L, sizeof(FrameTimers))) FrameTimers();
    lua_newtable(L);
    lua_pushcfunction(L, FrameTimersCollect);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    const std::pair<const char*, lua_CFunction> fns[] = {
        {"After", FrameTimerAfter}, {"Every", FrameTimerEvery}, {"Kill", FrameTimerKill}, {"Run", FrameTimerRun}};
    for (const auto& [name, fn] : fns) {
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, fn, 1);
        lua_setfield(L, table, name);
    }
    lua_pop(L, 1);
    const std::pair<const char*, engine::TimeKind> kinds[] = {
        {"Game", engine::TimeKind::Game}, {"Unscaled", engine::TimeKind::Unscaled}, {"Frames", engine::TimeKind::Frames}};
    for (const auto& [name, kind] : kinds) {
        lua_pushinteger(L, static_cast<lua_Integer>(kind));
        lua_setfield(L, table, name);
    }
}

// Script names become paths below the script roots: "GameLogic.Util" and
// "GameLogic/Util.lua" both name Lua/GameLogic/Util.lua.
std::string ScriptPath(std::string_view name) {
    std::string path(name);
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".lua") == 0) path.resize(path.size() - 4);
    for (char& c : path)
        if (c == '.') c = '/';
    return path + ".lua";
}

}  // namespace

LuaHost::LuaHost() = default;
LuaHost::~LuaHost() {
    if (active_ == this) SetActive(nullptr);
}

void LuaHost::SetActive(LuaHost* host) {
    active_ = host;
    activeCore_ = host && host->state_ ? host->state_->core().get() : nullptr;
}

bool LuaHost::LooseScriptsAllowed() {
#ifndef NDEBUG
    return true;
#else
    return looseScriptsSetting_;
#endif
}

void LuaHost::OnInit() {
    state_ = std::make_unique<lua::State>();
    SetActive(this);
    loop_ = std::make_unique<lua::FrameLoop>();
    // Scripts come from the verified content only: no file-system search
    // paths, no native modules, no precompiled chunks (outside bytes).
    state_->SetAllowBytecode(false);
    state_->DoString("package.path = '' package.cpath = ''", "=host");
    state_->SetScriptLoader([this](std::string_view name) { return ReadScript(name); });
    state_->core()->errorSink = [](std::string_view what, std::string_view message) {
        if (errorListener_) errorListener_(std::string(what), std::string(message));
    };
    Publish(*state_, *loop_);

    if (auto* rm = ResourceManager::Instance()) {
        rm->StartScriptHost = [] {
            LuaHost* host = LuaHost::Instance();
            if (!host) throw std::runtime_error("no Lua host");
            if (!host->StartScripts()) throw std::runtime_error(host->StartError());
        };
    }
}

void LuaHost::ReportScriptError(const std::string& what, const std::string& message) {
    DebugInfo::Log("Lua error in " + what + ": " + message, LogLevel::Error);
    if (errorListener_) errorListener_(what, message);
}

void LuaHost::Publish(lua::State& state, lua::FrameLoop& loop) {
    RegisterLuaClasses(state.L());
    lua::FrameLoop::Bind(state.L());
    InstallFrameSupport(state, loop);
}

std::vector<std::pair<std::string, const std::type_info*>> LuaHost::ManagerGlobals() {
    return VeltoEngine::ManagerGlobalTypes();
}

void LuaHost::InstallFrameSupport(lua::State& state, lua::FrameLoop& loop) {
    PushFrameTimers(state.L());
    lua_setglobal(state.L(), "__FrameTimers");
    state.DoString(BuiltinFrameTasksLua(), "=FrameTasks.lua");
    state.SetGlobal("g_FrameLoop", &loop);
    if (auto run = state.GetGlobal<lua::Function>("__RunFrameTasks")) loop.Add(lua::FrameLoop::Beat::Update, *run);
}

void LuaHost::OnTerminate() {
    if (state_ && state_->IsOpen()) state_->FullGc();
    if (loop_) loop_->Stop();
    if (auto* rm = ResourceManager::Instance()) rm->StartScriptHost = nullptr;
    Close();
    if (active_ == this) SetActive(nullptr);
}

bool LuaHost::StartScripts() {
    if (started_) return true;
    if (!state_ || !state_->IsOpen()) {
        startError_ = "the Lua state is not open";
        DebugInfo::Log(startError_, LogLevel::Error);
        return false;
    }
    const bool ran = state_->RunScript(kMainScript);
    if (ran) kMain.CountCall();
    if (!ran) {
        startError_ = std::string(kMainScript) + " did not run (missing or failed; see the log)";
    } else if (!state_->Call(kMain.name())) {
        startError_ = std::string(kMainScript) + ": Main is missing or failed (see the log)";
    } else {
        startError_.clear();
        started_ = true;
    }
    if (!started_) DebugInfo::Log(startError_, LogLevel::Error);
    // With someone to show the error, the game goes on and a fixed main
    // script, reloaded, starts it.
    if (started_ || errorListener_) {
        if (!loopStarted_ && state_->IsOpen() && engine::Engine::HasCurrent()) {
            loop_->Start(engine::Engine::Current());
            loopStarted_ = true;
        }
        return true;
    }
    return false;
}

namespace {

// An object argument: through the glue, which may refuse an object of a
// class Lua does not know. False (logged, nothing left pushed) then.
// `pushed` values of this call are already on the stack.
[[gnu::noinline]] bool PushObjectArg(lua_State* L, const ScriptArg& a, int pushed, std::string_view name) {
    const int top = lua_gettop(L) - pushed;
    try {
        lua::Stack<ScriptArg>::Push(L, a);
        return true;
    } catch (const std::exception& e) {
        lua_settop(L, top);
        DebugInfo::Log("Lua call " + std::string(name) + ": cannot pass an argument: " + e.what(), LogLevel::Error);
        return false;
    }
}

[[gnu::noinline, gnu::cold]] void LogTooManyArguments(std::string_view name) {
    DebugInfo::Log("Lua call " + std::string(name) + ": too many arguments", LogLevel::Error);
}

[[gnu::noinline, gnu::cold]] void LogNoState(std::string_view name) {
    DebugInfo::Log("Lua call " + std::string(name) + ": no Lua state", LogLevel::Normal);
}

// Pushes the arguments; their count, or -1 (logged, nothing left pushed)
// when one cannot go to Lua.
[[gnu::always_inline]] inline int PushScriptArgs(lua_State* L, std::span<const ScriptArg> args,
                                                 std::string_view name) {
    // Lua promises room for a few values; longer lists ask for it.
    if (args.size() > 8 && !lua_checkstack(L, static_cast<int>(args.size()) + 2)) {
        LogTooManyArguments(name);
        return -1;
    }
    int pushed = 0;
    for (const ScriptArg& a : args) {
        if (!lua::Stack<ScriptArg>::PushPlain(L, a) && !PushObjectArg(L, a, pushed, name)) return -1;
        ++pushed;
    }
    return pushed;
}

}  // namespace

// Before the main script has run (the start-up scene's events, settings
// loaded early) a missing function is what to expect, not an error: noted
// at the information level. Only plain names are checked this way.
bool LuaHost::NotYetDefined(lua_State* L, std::string_view name) const {
    if (started_ || name.find('.') != std::string_view::npos) return false;
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);  // raw: a metamethod could raise outside the protected call
    bool missing = lua_isnil(L, -1);
    lua_pop(L, 1);
    // Globals behind a metatable are looked for the long way.
    if (missing && lua_getmetatable(L, LUA_GLOBALSINDEX)) {
        lua_pop(L, 1);
        missing = false;
    }
    if (missing) DebugInfo::Log("Lua function " + std::string(name) + " not found (the main script has not run yet)", LogLevel::Normal);
    return missing;
}

// The gateway's general steps: a nested call, a name not called before or
// dotted, or one that was no plain function (`notCallable`: tried already,
// nothing ran). Look the name up and call; when it was not a plain function
// look again through metatables and call what is found, or log it missing.
void LuaHost::CallByNameSlowly(lua::StateCore& core, std::string_view name, std::span<const ScriptArg> args,
                               bool notCallable) const {
    if (!core.open) return;
    lua::CallFrame frame(core, name);
    if (!notCallable) {
        frame.PushGlobal(name);
        const int n = PushScriptArgs(frame.L(), args, name);
        if (n < 0) return;  // the frame drops the function it pushed
        if (frame.Invoke(n, 0) || !frame.CalleeNotCallable()) return;
    }
    if (NotYetDefined(frame.L(), name)) return;
    if (!frame.PushCallable(name)) return;
    const int n = PushScriptArgs(frame.L(), args, name);
    if (n >= 0) frame.Invoke(n, 0);
}

// The common call goes the gateway's short way, the rest out of line.
void LuaHost::CallByName(std::string_view name, std::span<const ScriptArg> args) {
    lua::StateCore* core = activeCore_;
    if (!core || !core->open) [[unlikely]] {
        LogNoState(name);
        return;
    }
    using Quick = lua::CallFrame::Quick;
    const Quick quick =
        lua::CallFrame::QuickCall(*core, name, [&](lua_State* L) { return PushScriptArgs(L, args, name); });
    if (quick == Quick::Ran || quick == Quick::Failed) [[likely]]
        return;
    active_->CallByNameSlowly(*core, name, args, quick == Quick::NotCallable);
}

lua::State* LuaHost::GetState() const { return IsOpen() ? state_.get() : nullptr; }
lua_State* LuaHost::L() const { return IsOpen() ? state_->L() : nullptr; }
bool LuaHost::IsOpen() const { return state_ && state_->IsOpen(); }

bool LuaHost::DoFile(std::string_view name) { return IsOpen() && state_->RunScript(name); }

double LuaHost::MemoryKb() const {
    if (!IsOpen()) return 0.0;
    lua_State* L = state_->L();
    return lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0;
}

void LuaHost::LuaGC() {
    if (IsOpen()) state_->FullGc();
}

void LuaHost::Close() {
    if (!state_) return;
    // The script's bus listeners go with it.
    VeltoEngine::Messenger::RemoveAnyListenersOf(state_->core().get());
    state_->Close();
    // A close requested from inside Lua finishes when the call returns;
    // the loop must not call into it meanwhile.
    if (loop_) loop_->Stop();
}

void LuaHost::BindLuaInfo() {
    if (!IsOpen()) return;
    VeltoEngine::SetManagerGlobals(*state_, false);
}

void LuaHost::UnbindLuaInfo() {
    if (!IsOpen()) return;
    VeltoEngine::SetManagerGlobals(*state_, true);
}

std::optional<std::string> LuaHost::ReadScript(std::string_view name) const {
    const std::string path = ScriptPath(name);
    if (!engine::IsSafeRelativePath(path)) {
        DebugInfo::Log("Lua script name \"" + std::string(name) + "\" is not a relative path", LogLevel::Error);
        return std::nullopt;
    }
    if (!scriptFolder_.empty()) {
        const std::string file = scriptFolder_ + "/" + path;
        std::string text;
        if (engine::FileExists(file) && engine::ReadAllText(file, text)) return text;
    }
    if (LooseScriptsAllowed()) {
        const std::string loose = VeltoEngine::LuaConst::luaResDir() + "/" + path;
        std::string text;
        if (engine::FileExists(loose) && engine::ReadAllText(loose, text)) return text;
    }
    ResourceManager* rm = ResourceManager::Instance();
    if (!rm) return std::nullopt;
    return rm->GetLuaScriptFileData("Lua/" + path);
}

namespace {

// The package.loaded names whose script is `path` ("GameLogic/Game.lua").
std::vector<std::string> LoadedNamesOf(lua_State* L, const std::string& path) {
    std::vector<std::string> names;
    const int top = lua_gettop(L);
    lua_pushliteral(L, "package");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "loaded");
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
                if (lua_type(L, -2) == LUA_TSTRING) {
                    size_t len = 0;
                    const char* key = lua_tolstring(L, -2, &len);
                    const std::string name(key, len);
                    if (engine::IsSafeRelativePath(ScriptPath(name)) && ScriptPath(name) == path)
                        names.push_back(name);
                }
                lua_pop(L, 1);
            }
        }
    }
    lua_settop(L, top);
    std::sort(names.begin(), names.end());
    return names;
}

// package.loaded[name] = the value on top (popped); when the entry it
// replaces is another table, that table takes the new one's functions.
void ReplaceLoaded(lua_State* L, const std::string& name) {
    const int value = lua_gettop(L);
    lua_pushliteral(L, "package");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushliteral(L, "loaded");
    lua_rawget(L, -2);
    const int loaded = lua_gettop(L);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, loaded);
    const int old = lua_gettop(L);
    if (lua_istable(L, old) && lua_istable(L, value) && !lua_rawequal(L, old, value)) {
        lua_pushnil(L);
        while (lua_next(L, value) != 0) {
            if (lua_isfunction(L, -1)) {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, old);
            } else {
                lua_pop(L, 1);
            }
        }
    }
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, value);
    lua_rawset(L, loaded);
    lua_settop(L, value - 1);
}

}  // namespace

bool LuaHost::ReloadScript(const std::string& file, std::vector<std::string>& modules, std::string& error) {
    modules.clear();
    if (!IsOpen()) {
        error = "no Lua state";
        return false;
    }
    const std::string path = ScriptPath(file);
    lua::StateCore& core = *state_->core();
    std::vector<std::string> names = LoadedNamesOf(core.CallThread(), path);
    const bool isMain = path == ScriptPath(kMainScript);
    if (isMain && !started_) {
        // It never ran to the end: start it now, "Main" and all.
        if (!StartScripts() || !started_) {
            error = core.lastError.empty() ? startError_ : core.lastError;
            return false;
        }
        modules.push_back(kMainScript);
        DebugInfo::Log("Lua reload: " + std::string(kMainScript) + " started, Main called", LogLevel::Normal);
        return true;
    }
    if (isMain) names.insert(names.begin(), kMainScript);
    for (const std::string& name : names) {
        std::optional<std::string> bytes = ReadScript(name);
        if (!bytes) {
            error = "Lua script " + name + " not found";
            return false;
        }
        lua::CallFrame frame(core, name);
        if (!frame.Load(*bytes, "@" + name)) {
            error = core.lastError;
            return false;
        }
        lua_State* L = frame.L();
        if (name == kMainScript) {
            if (!frame.Invoke(0, 0)) {
                error = core.lastError;
                return false;
            }
        } else {
            lua_pushlstring(L, name.data(), name.size());
            if (!frame.Invoke(1, 1)) {
                error = core.lastError;
                return false;
            }
            // A module that returns nothing counts as loaded, as require has it.
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                lua_pushboolean(L, 1);
            }
            ReplaceLoaded(L, name);
            frame.Pushed(-1);
        }
        modules.push_back(name);
        DebugInfo::Log("Lua reload: " + name + " (" + path + ")", LogLevel::Normal);
    }
    for (const std::string& name : modules) {
        lua_State* L = core.CallThread();
        lua_pushliteral(L, "OnHotReload");
        lua_rawget(L, LUA_GLOBALSINDEX);
        const bool defined = lua_isfunction(L, -1);
        lua_pop(L, 1);
        if (defined) kOnHotReload(name);
    }
    return true;
}
