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
// push it from the registry. QuickCall is the same gateway cut to the common
// case (outside Lua, a plain name called before, no results) with no frame
// to keep in memory.
#include <cassert>
#include <optional>
#include <string_view>

#include <lua.hpp>

#include "host/script/lua/StateCore.h"

namespace lua {

class CallFrame {
public:
    enum class Quick {
        Ran,          // the call returned
        Failed,       // it raised (logged with its traceback) or its arguments could not go
        NotCallable,  // the global is no plain function: nothing ran, nothing was logged
        NotTaken,     // not the common case: nothing happened, make a frame
    };
    // Calls the plain global `name` with no results when nothing else is in
    // Lua and the name was called before; `push(L)` pushes the arguments and
    // returns their count, or -1 (having logged why and left nothing).
    // The state must be open.
    template <class Push>
    static Quick QuickCall(StateCore& core, std::string_view name, Push&& push) {
        if (core.callDepth != 0 || core.running) return Quick::NotTaken;
        const CachedName* c = core.FindName(name);
        if (!c || c->plain == LUA_NOREF) return Quick::NotTaken;
        lua_State* L = core.L;
        assert(lua_gettop(L) >= 1 && lua_tocfunction(L, 1) == core.handlerFunction);
#ifndef NDEBUG
        const int base = lua_gettop(L);
#endif
        const Depth depth(core);
        lua_rawgeti(L, LUA_REGISTRYINDEX, c->plain);
        lua_rawget(L, LUA_GLOBALSINDEX);
        Quick out = Quick::Ran;
        const int n = push(L);
        if (n < 0) [[unlikely]] {
            lua_pop(L, 1);
            out = Quick::Failed;
        } else if (const int status = lua_pcall(L, n, 0, 1); status != 0) [[unlikely]] {
            out = QuickFailed(core, status, name);
        }
        assert(lua_gettop(L) == base && "a call into Lua left the stack unbalanced");
        return out;
    }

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
        const int n = PushArgs(args...);
        if (n < 0) return false;
        if (Invoke(n, nresults)) return true;
        return notCallable_ && CallCallable(name, nresults, args...);
    }
    // The global `name` was no plain function: looks again through
    // metatables and calls what it finds, or logs that it is missing.
    template <class... A>
    bool CallCallable(std::string_view name, int nresults, const A&... args) {
        if (!PushCallable(name)) return false;
        const int n = PushArgs(args...);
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

    // Keeps an error already logged as the core's last and tells its sink.
    static void NotifyError(StateCore* core, std::string_view what, std::string message);

    // Compiles a chunk and pushes it; false (logged) on a syntax error.
    bool Load(std::string_view bytes, std::string_view chunkName);

private:
    // One call into Lua in progress; a close requested meanwhile happens
    // when the outermost one ends.
    struct Depth {
        explicit Depth(StateCore& c) : core(c) { ++core.callDepth; }
        ~Depth() {
            if (--core.callDepth == 0 && core.closeRequested) [[unlikely]]
                FinishDeferredClose(core);
        }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
        StateCore& core;
    };

    // Where the handler is for a call with nargs arguments above the function.
    int ErrFunc(int nargs) const { return handlerPushed_ ? -(nargs + 2) : 1; }
    void PushDotted(std::string_view name, const CachedName* c);
    bool FailedBeforeRunning(int status);
    void ReportError();
    // The message of a failed call to the global `name` is on top: whether
    // the call failed because that global is not callable (nothing ran).
    static bool NotCallableFailure(lua_State* L, int status, std::string_view name);
    // Logs the error message on top (with its traceback) and pops it.
    static void ReportTopError(lua_State* L, std::string_view what);
    [[gnu::cold]] static Quick QuickFailed(StateCore& core, int status, std::string_view name);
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
