#pragma once
// What a lua::State shares with everything that refers into it (function
// references, bound classes, the frame loop). It outlives the Lua state, so
// a reference held anywhere can still ask whether the state is open.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "host/script/lua/Object.h"

namespace lua {

// Returns the bytes of the script for a module or file name, or none when
// this source has no such script. May throw; the error reaches the caller.
using ScriptLoader = std::function<std::optional<std::string>(std::string_view name)>;

// A global name the host has called before, with its parts ("Module",
// "fn") interned as Lua strings, so a repeated call by the same name skips
// hashing and interning them again.
struct CachedName {
    const char* ptr = nullptr;  // where the caller's text was
    std::string text;           // what it said (the address may be reused)
    std::vector<int> parts;     // registry refs of the interned parts
};

struct StateCore : std::enable_shared_from_this<StateCore> {
    lua_State* L = nullptr;             // main thread; none once closed
    lua_State* running = nullptr;       // thread inside a host call from Lua, if any
    bool open = false;
    int callDepth = 0;                  // host -> Lua calls in progress
    bool closeRequested = false;        // Close() from inside Lua: done when the outermost call returns
    bool allowBytecode = true;
    int handlerRef = LUA_NOREF;         // the message handler (traceback), also kept at index 1 of L
    lua_CFunction handlerFunction = nullptr;
    ScriptLoader loader;
    std::deque<ClassInfo> classes;
    std::shared_ptr<StateCore> self;    // kept while a deferred close is pending
    std::array<CachedName, 64> names;

    const CachedName* FindName(std::string_view name) const {
        const CachedName& c = names[NameSlot(name)];
        if (c.ptr != name.data() || c.text.size() != name.size()) return nullptr;
        // The same address may hold other text by now.
        const char* a = c.text.data();
        for (size_t i = 0; i < name.size(); ++i)
            if (a[i] != name[i]) return nullptr;
        return &c;
    }
    // Interns a name's parts and remembers them (replacing what shared its slot).
    const CachedName& InternName(lua_State* L, std::string_view name);
    static size_t NameSlot(std::string_view name) {
        const auto p = reinterpret_cast<std::uintptr_t>(name.data());
        return static_cast<size_t>((p ^ (p >> 6) ^ (p >> 12) ^ name.size()) & 63u);
    }

    // The thread host calls go to: the one that called into the host, so
    // nested calls stay on the running coroutine.
    lua_State* CallThread() const { return running ? running : L; }

    // The core of a state made by lua::State, or none.
    static StateCore* From(lua_State* L);
    static const char kRegistryKey;
};

}  // namespace lua
