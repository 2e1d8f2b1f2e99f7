#include "host/script/LuaHost.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/Engine.h"
#include "engine/files/Files.h"
#include "engine/files/SafePath.h"
#include "host/core/ConstTable.h"
#include "host/core/GameManager.h"
#include "host/media/GlideManager.h"
#include "host/media/SoundManager.h"
#include "host/media/VideoManager.h"
#include "host/net/NetWorkManager.h"
#include "host/platform/SdkManager.h"
#include "host/platform/SystemSettings.h"
#include "host/resources/ResourceManager.h"
#include "host/scenes/ScenesManager.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/script/SchedulerManager.h"
#include "host/script/ScriptArg_lua.h"
#include "host/script/ScriptFunction.h"
#include "host/script/lua/Lua.h"
#include "host/ui/NoticeManager.h"
#include "host/update/DownManager.h"
#include "host/base/DebugInfo.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

namespace {

const ScriptFunction kMain{"Main", "none", "once, after \"GameLogic/Main.lua\" has run"};
const ScriptFunction kOnHotReload{"OnHotReload", "module name",
                                  "under `velto dev`, after a changed script's module was reloaded (when defined)"};

// Frame tasks for scripts: coroutines resumed by the per-frame loop.
//   StartCoroutine(fn, ...) -> co;  StopCoroutine(co)
//   inside one: WaitForSeconds(s) (game time), WaitForFrames(n), WaitUntil(fn)
// An error inside a coroutine is logged with its traceback and ends it.
constexpr const char* kFrameTasks = R"lua(
local tasks = {}
local function wake(t)
  local w = t.wait
  if w == nil then return true end
  if w.frames then w.frames = w.frames - 1; return w.frames <= 0 end
  if w.time then return Time.time >= w.time end
  if w.cond then return w.cond() end
  return true
end
local function step(t, ...)
  local ok, wait = coroutine.resume(t.co, ...)
  if not ok then
    LuaHost.ReportError("a coroutine", debug.traceback(t.co, tostring(wait)))
    t.dead = true
  elseif coroutine.status(t.co) == "dead" then
    t.dead = true
  else
    t.wait = wait
  end
end
function StartCoroutine(fn, ...)
  local t = { co = coroutine.create(fn) }
  tasks[#tasks + 1] = t
  step(t, ...)
  return t.co
end
function StopCoroutine(co)
  for _, t in ipairs(tasks) do if t.co == co then t.dead = true end end
end
function WaitForSeconds(s) return coroutine.yield({ time = Time.time + (s or 0) }) end
function WaitForFrames(n) return coroutine.yield({ frames = n or 1 }) end
function WaitUntil(cond) return coroutine.yield({ cond = cond }) end
function __RunFrameTasks()
  local n = #tasks
  for i = 1, n do
    local t = tasks[i]
    if not t.dead and wake(t) then step(t) end
  end
  local live = {}
  for _, t in ipairs(tasks) do if not t.dead then live[#live + 1] = t end end
  tasks = live
end
)lua";

// Script names become paths below the script roots: "GameLogic.Util" and
// "GameLogic/Util.lua" both name Lua/GameLogic/Util.lua.
std::string ScriptPath(std::string_view name) {
    std::string path(name);
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".lua") == 0) path.resize(path.size() - 4);
    for (char& c : path)
        if (c == '.') c = '/';
    return path + ".lua";
}


// The "g_" globals in their order: each holds its manager's single
// instance (or, when clearing, nil).
template <class Visit>
void VisitManagerGlobals(Visit&& set) {
    set("g_GameManager", GameManager::Instance());
    set("g_ResourcesManager", ResourceManager::Instance());
    set("g_SystemSettings", SystemSettings::Instance());
    set("g_SoundManager", SoundManager::Instance());
    set("g_SceneManager", ScenesManager::Instance());
    set("g_NetWorkManager", NetWorkManager::Instance());
    set("g_NoticeManager", NoticeManager::Instance());
    set("g_VideoManager", VideoManager::Instance());
    set("g_SchedulerManager", SchedulerManager::Instance());
    set("g_GlideManager", GlideManager::Instance());
    set("g_DownManager", DownManager::Instance());
    set("g_SdkManager", SdkManager::Instance());
}

void SetManagerGlobals(lua::State& state, bool clear) {
    VisitManagerGlobals([&](const char* name, auto* instance) {
        if (clear) state.SetGlobal(name, nullptr);
        else state.SetGlobal(name, instance);
    });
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
    std::vector<std::pair<std::string, const std::type_info*>> out;
    VisitManagerGlobals([&](const char* name, auto* instance) {
        using T = std::remove_pointer_t<decltype(instance)>;
        out.emplace_back(name, &typeid(T));
    });
    return out;
}

void LuaHost::InstallFrameSupport(lua::State& state, lua::FrameLoop& loop) {
    state.DoString(kFrameTasks, "=frametasks");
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
    if (!state_->RunScript(kMainScript)) {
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

void LuaHost::LuaGC() {
    if (IsOpen()) state_->FullGc();
}

void LuaHost::Close() {
    if (!state_) return;
    state_->Close();
    // A close requested from inside Lua finishes when the call returns;
    // the loop must not call into it meanwhile.
    if (loop_) loop_->Stop();
}

void LuaHost::BindLuaInfo() {
    if (!IsOpen()) return;
    SetManagerGlobals(*state_, false);
}

void LuaHost::UnbindLuaInfo() {
    if (!IsOpen()) return;
    SetManagerGlobals(*state_, true);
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
