#pragma once
// The owner of the one Lua state: opens it with the standard libraries,
// installs the message handler and the script-loader hook, calls Lua
// functions by global name through the protected gateway, and closes it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <lua.hpp>

#include "host/script/lua/CallFrame.h"
#include "host/script/lua/Function.h"
#include "host/script/lua/StateCore.h"

namespace lua {

class State {
public:
    State();
    // Closes the state (when called from inside Lua, once the outermost call returns).
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The main thread; none once closed. Its bottom stack slot belongs to
    // the layer (the message handler): raw API users must not pop below it.
    lua_State* L() const { return core_->L; }
    operator lua_State*() const { return core_->L; }
    bool IsOpen() const { return core_->open; }

    // Where `require` and RunScript get script bytes. The hook sits second
    // in package.loaders: after package.preload, before the file system.
    void SetScriptLoader(ScriptLoader loader) { core_->loader = std::move(loader); }
    // Precompiled chunks are accepted unless turned off (text only).
    void SetAllowBytecode(bool allow) { core_->allowBytecode = allow; }

    // Runs the script the loader gives for `name` ("GameLogic/Main.lua").
    // A missing script or an error in it is logged and gives false.
    bool RunScript(std::string_view name);
    // Runs a chunk of source. chunkName appears in messages ("=boot").
    bool DoString(std::string_view code, std::string_view chunkName = "=chunk");

    // Calls the global function `name` ("Main", "Module.fn") with the
    // arguments. A missing function or a Lua error is logged and gives false.
    template <class... A>
    bool Call(std::string_view name, A&&... args) {
        if (!core_->open) return false;
        CallFrame frame(*core_, name);
        return frame.CallGlobal(name, 0, args...);
    }
    // The same, converting the function's first result; none on any failure.
    template <class R, class... A>
    std::optional<R> CallResult(std::string_view name, A&&... args) {
        if (!core_->open) return std::nullopt;
        CallFrame frame(*core_, name);
        if (!frame.CallGlobal(name, 1, args...)) return std::nullopt;
        return frame.template Result<R>(name);
    }

    // Sets a (dotted) global; intermediate tables are created.
    template <class T>
    void SetGlobal(std::string_view name, T&& value) {
        if (!core_->open) return;
        lua_State* L = core_->CallThread();
        const int top = lua_gettop(L);
        try {
            lua::Push(L, std::forward<T>(value));
            SetGlobalFromTop(name);
        } catch (...) {
            lua_settop(L, top);
            throw;
        }
    }
    // Reads a (dotted) global; none when missing or of another type.
    template <class T>
    std::optional<T> GetGlobal(std::string_view name) {
        if (!core_->open) return std::nullopt;
        lua_State* L = core_->CallThread();
        const int top = lua_gettop(L);
        std::optional<T> out;
        if (PushGlobalRaw(name)) {
            try {
                out = Stack<T>::Get(L, -1);
            } catch (const Error&) {
            }
        }
        lua_settop(L, top);
        return out;
    }

    // A full garbage collection (protected: a failing finaliser is logged).
    void FullGc();
    // Bytes the state uses.
    size_t MemoryBytes() const;

    // Closes the state. From inside a call into Lua the close waits until
    // the outermost call has returned. References become harmless.
    void Close();

    const std::shared_ptr<StateCore>& core() const { return core_; }

private:
    void SetGlobalFromTop(std::string_view name);
    bool PushGlobalRaw(std::string_view name);

    std::shared_ptr<StateCore> core_;
};

}  // namespace lua
