#pragma once
// A Lua global function that the host calls by name ("Main",
// "UILuaBridgeInvoke", "OnSettingChange", ...), declared once, as a constant
// beside the code that calls it, with its arguments and when it is called.
// Each constant registers itself as it is made (static initialisation), so
// the generated Lua API reference lists every one without a second list;
// host code calls through the constant and never spells the name again.
#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "host/script/LuaHost.h"
#include "host/script/ScriptArg.h"

class ScriptFunction {
public:
    // `arguments` and `when` are plain text for the reference; all three
    // must outlive the constant (literals).
    ScriptFunction(std::string_view name, std::string_view arguments, std::string_view when);
    ~ScriptFunction();
    ScriptFunction(const ScriptFunction&) = delete;
    ScriptFunction& operator=(const ScriptFunction&) = delete;

    std::string_view name() const { return name_; }
    std::string_view arguments() const { return arguments_; }
    std::string_view when() const { return when_; }

    // The Lua host's call by name with the values in order; a missing
    // function or a closed state is logged, as LuaHost::CallByName says.
    template <class... A>
        requires(sizeof...(A) <= 10)
    void operator()(A&&... args) const {
        CountCall();
        if constexpr (sizeof...(A) == 0) {
            LuaHost::CallByName(name_, std::span<const ScriptArg>());
        } else {
            const ScriptArg packed[] = {ScriptArg(std::forward<A>(args))...};
            LuaHost::CallByName(name_, std::span<const ScriptArg>(packed));
        }
    }
    void Call(std::span<const ScriptArg> args) const {
        CountCall();
        LuaHost::CallByName(name_, args);
    }

    // How often the host called it (`velto run --call-counts`); code calling
    // the state by this constant's name directly counts the call itself.
    std::uint64_t calls() const { return calls_.load(std::memory_order_relaxed); }
    void CountCall() const { calls_.store(calls_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    static void ResetCalls();

    // Every constant alive, ordered by name.
    static std::vector<const ScriptFunction*> All();

private:
    std::string_view name_;
    std::string_view arguments_;
    std::string_view when_;
    mutable std::atomic<std::uint64_t> calls_{0};
};
