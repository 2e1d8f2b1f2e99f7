#pragma once
// The Lua environment of the game scripts: one state for the whole run. It
// publishes the managers as "g_" globals, answers script requests (the
// writable "Lua/" folder when allowed, then the script container), runs
// "GameLogic/Main.lua" and its "Main", and calls Lua functions by global
// name for the host. Host code outside the script folder sees no Lua headers.
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "host/base/StageAllSceneSingleton.h"
#include "host/script/ScriptArg.h"

struct lua_State;
namespace lua {
class State;
struct StateCore;
class FrameLoop;
}  // namespace lua

class LuaHost : public VeltoEngine::StageAllSceneSingleton<LuaHost> {
public:
    static constexpr const char* kMainScript = "GameLogic/Main.lua";

    LuaHost();
    ~LuaHost() override;

    // The state with the standard libraries, every bound class, the script
    // loader and the frame support.
    void OnInit() override;
    // Full collection, loop stopped, state closed.
    void OnTerminate() override;

    // Runs the main script, calls its "Main" and starts the per-frame Lua
    // loop. False when the script is missing or fails, or "Main" is missing
    // or fails; the reason (naming the script) is in StartError and the log.
    bool StartScripts();
    bool Started() const { return started_; }
    const std::string& StartError() const { return startError_; }

    // Calls the global function `name` with the values. A missing function
    // is logged and nothing else happens; so is a call while no state is open.
    static void CallByName(std::string_view name, std::span<const ScriptArg> args);
    static void CallByName(std::string_view name, std::initializer_list<ScriptArg> args = {}) {
        CallByName(name, std::span<const ScriptArg>(args.begin(), args.size()));
    }

    // The state (none once closed), for setting globals.
    lua::State* GetState() const;
    lua_State* L() const;
    lua::FrameLoop* GetFrameLoop() const { return loop_.get(); }

    // Runs a script by name through the loader; false (logged) on failure.
    bool DoFile(std::string_view name);
    void LuaGC();
    // What Lua's collectgarbage("count") answers: the state's memory in KiB (0 when closed).
    double MemoryKb() const;
    // Closes the state; from inside Lua once the outermost call has returned.
    void Close();
    bool IsOpen() const;

    // Publishes into a state what the host's own state gets (every bound
    // class, the frame support with `loop`), for the API reference.
    static void Publish(lua::State& state, lua::FrameLoop& loop);
    // The "g_" globals in their order, with their managers' types.
    static std::vector<std::pair<std::string, const std::type_info*>> ManagerGlobals();

    // The "g_" globals, in their order; Unbind sets them to nil.
    void BindLuaInfo();
    void UnbindLuaInfo();

    // Live reload of a changed script file (`path` below the script root,
    // "GameLogic/Game.lua"): every module package.loaded holds under a name
    // for that file is run again and its entry replaced; when the old and
    // the new module are both tables, the old table also takes the new
    // one's functions, so code that kept the old table runs the new
    // functions with its data kept. The main script is run again without
    // calling "Main". `modules` gets the names reloaded (none: the file is
    // not loaded yet, and the next require reads it). False, with the
    // error in `error`, when the file does not load or run: the old
    // modules stay. "OnHotReload(moduleName)" is called, when defined, for
    // each module reloaded.
    bool ReloadScript(const std::string& path, std::vector<std::string>& modules, std::string& error);

    // Told of every uncaught Lua error after it is logged (in "Main", a
    // call by name, a delayed call, a UI event, a coroutine): what was
    // running and the message with its traceback. None: only logged.
    using ErrorListener = std::function<void(const std::string& what, const std::string& message)>;
    // With a listener the start-up goes on when the main script or "Main"
    // fails (the listener shows it; `velto dev`): the per-frame loop runs,
    // and the first reload of the main script that runs calls "Main".
    static void SetErrorListener(ErrorListener listener) { errorListener_ = std::move(listener); }
    // A Lua error caught outside the gateway (a coroutine's): logged and
    // told to the listener.
    static void ReportScriptError(const std::string& what, const std::string& message);

    // The bytes of a script as the loader finds them, or none.
    std::optional<std::string> ReadScript(std::string_view name) const;

    // Whether scripts in the writable "Lua/" folder, outside the verified
    // content, may override the container: in a debug build, or when the
    // application allows it (a developer's setting).
    static bool LooseScriptsAllowed();
    static void SetLooseScriptsAllowed(bool allowed) { looseScriptsSetting_ = allowed; }
    // A folder scripts are read from before anything else (`velto dev`
    // reads the content folder's Lua/ directly); empty: none.
    static void SetScriptFolder(std::string folder) { scriptFolder_ = std::move(folder); }
    static const std::string& ScriptFolder() { return scriptFolder_; }

private:
    static void InstallFrameSupport(lua::State& state, lua::FrameLoop& loop);
    bool NotYetDefined(lua_State* L, std::string_view name) const;
    [[gnu::noinline]] void CallByNameSlowly(lua::StateCore& core, std::string_view name,
                                            std::span<const ScriptArg> args, bool notCallable) const;

    std::unique_ptr<lua::State> state_;
    std::unique_ptr<lua::FrameLoop> loop_;
    inline static ErrorListener errorListener_;
    bool started_ = false;
    bool loopStarted_ = false;
    std::string startError_;
    inline static bool looseScriptsSetting_ = false;
    inline static std::string scriptFolder_;
    // The host whose state calls by name go to (set at initialisation,
    // cleared at termination): a plain pointer, as every host call reads it.
    inline static LuaHost* active_ = nullptr;
    // Its state's shared part, which that state keeps alive: one load
    // fewer on every call by name than going through the host.
    inline static lua::StateCore* activeCore_ = nullptr;
    static void SetActive(LuaHost* host);
};
