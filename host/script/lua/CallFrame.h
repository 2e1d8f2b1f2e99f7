#pragma once
// The one gateway for calls from the host into Lua. A CallFrame provides the
// message handler, the caller pushes the function and its arguments and
// calls Invoke: a protected call whose error is logged with its traceback
// (engine::LogError) and reported as false. Leaving the frame pops what it
// left, so host code never sees Lua's stack move; debug builds assert that
// the top is back where it was.
//
// Outside any Lua call the handler sits permanently at the bottom of the main
// thread, so a call from the host pushes nothing beyond the raw C API's
// getglobal + pcall; nested calls (from inside a host function Lua called)
// push it from the registry.
#include <cassert>
#include <optional>
#include <string_view>

#include <lua.hpp>

#include "host/script/lua/StateCore.h"

namespace lua {

class CallFrame {
public:
    // The state must be open.
    CallFrame(StateCore& core, std::string_view what = "Lua call")
        : core_(core), L_(core.CallThread()), what_(what) {
#ifndef NDEBUG
        base_ = lua_gettop(L_);
#endif
        if (core_.callDepth == 0 && !core_.running) {
            // Not inside Lua at all: the handler kept at the bottom of the
            // main thread serves, nothing to push.
            assert(L_ == core_.L && lua_gettop(L_) >= 1 && lua_tocfunction(L_, 1) == core_.handlerFunction);
        } else {
            lua_rawgeti(L_, LUA_REGISTRYINDEX, core_.handlerRef);
            handlerPushed_ = true;
            pushed_ = 1;
        }
        ++core_.callDepth;
    }
    ~CallFrame() {
        // A close requested meanwhile waits for the outermost frame, so L_ is still open here.
        if (pushed_ > 0) lua_pop(L_, pushed_);
        assert(lua_gettop(L_) == base_ && "a call into Lua left the stack unbalanced");
        if (--core_.callDepth == 0 && core_.closeRequested) FinishDeferredClose(core_);
    }
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    lua_State* L() const { return L_; }

    // Pushes the value of the global `name` ("Main", or dotted: "Module.fn")
    // to call, found by raw lookups (a metamethod could raise outside the
    // protected call). Whether it is callable is left to the call itself:
    // a failed Invoke then reports CalleeNotCallable(), and PushCallable
    // looks again, through metatables, and logs a missing function. That
    // keeps the common call as short as the raw C API's.
    void PushGlobal(std::string_view name) {
        const CachedName* c = core_.FindName(name);
        if (c && c->plain != LUA_NOREF) {
            lua_rawgeti(L_, LUA_REGISTRYINDEX, c->plain);
            lua_rawget(L_, LUA_GLOBALSINDEX);
        } else {
            PushDotted(name, c);
        }
        ++pushed_;
        unchecked_ = true;
        name_ = name;
    }
    // Pushes the global `name` when it is callable (through metatables too);
    // otherwise logs that it is missing or not a function and returns false.
    bool PushCallable(std::string_view name);
    // After a failed Invoke: the global was not callable, nothing ran and
    // nothing was logged yet.
    bool CalleeNotCallable() const { return notCallable_; }

    // The whole call of a global by name: push, call, and when the name was
    // not a plain callable global, look again through metatables and retry
    // (or log that it is missing). The arguments may be pushed twice, so
    // they are taken as lvalues.
    template <class... A>
    bool CallGlobal(std::string_view name, int nresults, const A&... args) {
        PushGlobal(name);
        int n = PushArgs(args...);
        if (n < 0) return false;
        if (Invoke(n, nresults)) return true;
        if (!notCallable_ || !PushCallable(name)) return false;
        n = PushArgs(args...);
        return n >= 0 && Invoke(n, nresults);
    }
    // Pushes a value (the function to call) and counts it.
    void Pushed(int n) { pushed_ += n; }

    // Pushes the arguments; the number pushed, or -1 (logged, nothing left
    // pushed) when one could not be converted.
    template <class... A>
    int PushArgs(A&&... args);

    // Calls the function below the nargs arguments. On error logs it with
    // the traceback and returns false.
    bool Invoke(int nargs, int nresults) {
        assert(nresults >= 0 && "a fixed number of results");
        assert(lua_gettop(L_) == base_ + pushed_ + nargs && "function and arguments expected on top");
        const int status = lua_pcall(L_, nargs, nresults, ErrFunc(nargs));
        pushed_ -= 1;  // the function; its arguments were never counted
        if (status == 0) {
            pushed_ += nresults;
            unchecked_ = false;
            return true;
        }
        ++pushed_;  // the message
        if (!(unchecked_ && FailedBeforeRunning(status))) ReportError();
        unchecked_ = false;
        return false;
    }

    // The first result of a successful Invoke as R, or none (logged).
    template <class R>
    std::optional<R> Result(std::string_view what);

    // Compiles a chunk and pushes it; false (logged) on a syntax error.
    bool Load(std::string_view bytes, std::string_view chunkName);

private:
    // Where the handler is for a call with nargs arguments above the function.
    int ErrFunc(int nargs) const { return handlerPushed_ ? -(nargs + 2) : 1; }
    void PushDotted(std::string_view name, const CachedName* c);
    bool FailedBeforeRunning(int status);
    void ReportError();
    void ReportArgumentError(const char* message);
    void ReportResultError(std::string_view what, const char* message);
    static void FinishDeferredClose(StateCore& core);

    StateCore& core_;
    lua_State* L_;
    int pushed_ = 0;  // values this frame has left above where it started
    bool handlerPushed_ = false;
    bool unchecked_ = false;    // the value about to be called was not checked
    bool notCallable_ = false;
#ifndef NDEBUG
    int base_ = 0;
#endif
    std::string_view what_;
    std::string_view name_;
};

}  // namespace lua
