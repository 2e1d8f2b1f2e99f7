#pragma once
// What a lua::State shares with everything that refers into it (function
// references, bound classes, the frame loop). It outlives the Lua state, so
// a reference held anywhere can still ask whether the state is open.
#include <array>
#include <cstdint>
#include <cstring>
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

struct OpCount;

// Returns the bytes of the script for a module or file name, or none when
// this source has no such script. May throw; the error reaches the caller.
using ScriptLoader = std::function<std::optional<std::string>(std::string_view name)>;

// A global name the host has called before, with its parts ("Module",
// "fn") interned as Lua strings, so a repeated call by the same name skips
// hashing and interning them again. Found by the name's text, whatever
// address the caller's copy has.
struct CachedName {
    std::string text;           // the name
    std::vector<int> parts;     // registry refs of the interned parts
    int plain = LUA_NOREF;      // the only part of an undotted name
};

namespace detail {
inline std::uint64_t Load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline std::uint32_t Load4(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
}  // namespace detail

// Whether n bytes at a and b are equal: word loads for the short names calls
// use, never reading outside the n bytes.
inline bool SameBytes(const char* a, const char* b, size_t n) {
    using detail::Load4;
    using detail::Load8;
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (Load8(a + i) != Load8(b + i)) return false;
        return Load8(a + n - 8) == Load8(b + n - 8);
    }
    if (n >= 4) return Load4(a) == Load4(b) && Load4(a + n - 4) == Load4(b + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// A hash of every byte of a name, by words as SameBytes reads them; its top
// bits are the best mixed.
inline std::uint64_t NameHash(const char* p, size_t n) {
    using detail::Load4;
    using detail::Load8;
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = n * kMul;
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8) h = (h ^ Load8(p + i)) * kMul;
        h = (h ^ Load8(p + n - 8)) * kMul;
    } else if (n >= 4) {
        h = (h ^ (Load4(p) | (std::uint64_t(Load4(p + n - 4)) << 32))) * kMul;
    } else {
        std::uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
        h = (h ^ v) * kMul;
    }
    return h;
}

struct StateCore : std::enable_shared_from_this<StateCore> {
    lua_State* L = nullptr;             // main thread; none once closed
    lua_State* running = nullptr;       // thread inside a host call from Lua, if any
    OpCount* calling = nullptr;         // the bound function of that call: Lua functions it takes count under it
    bool open = false;
    int callDepth = 0;                  // host -> Lua calls in progress
    bool closeRequested = false;        // Close() from inside Lua: done when the outermost call returns
    bool allowBytecode = true;
    int handlerRef = LUA_NOREF;         // the message handler (traceback), also kept at index 1 of L
    lua_CFunction handlerFunction = nullptr;
    ScriptLoader loader;
    // Told of every error the gateway reports, after it is logged: what was
    // called and the message with its traceback (the dev run's error
    // screen listens). lastError keeps the latest message.
    std::function<void(std::string_view what, std::string_view message)> errorSink;
    std::string lastError;
    std::deque<ClassInfo> classes;
    // Tables of named values (enumerations, constant tables) as registered,
    // for the generated API reference: name, then each value's name and kind.
    struct ConstantsDoc {
        std::string name;
        bool isEnum = false;
        struct Entry {
            std::string name, kind, value;  // value: a number's text, else empty
        };
        std::vector<Entry> values;
    };
    std::deque<ConstantsDoc> constants;
    std::shared_ptr<StateCore> self;    // kept while a deferred close is pending
    std::vector<int> trampolines;       // the pool entries its bound functions hold, given back once closed
    static constexpr size_t kNameSlots = 64;
    std::array<CachedName, kNameSlots> names;

    const CachedName* FindName(std::string_view name) const {
        const CachedName& c = names[NameSlot(name)];
        if (c.text.size() != name.size() || c.parts.empty()) return nullptr;
        return SameBytes(c.text.data(), name.data(), name.size()) ? &c : nullptr;
    }
    // Interns a name's parts and remembers them (replacing what shared its slot).
    const CachedName& InternName(lua_State* L, std::string_view name);
    static size_t NameSlot(std::string_view name) {
        static_assert(kNameSlots == 64);
        return static_cast<size_t>(NameHash(name.data(), name.size()) >> 58);
    }

    // The thread host calls go to: the one that called into the host, so
    // nested calls stay on the running coroutine.
    lua_State* CallThread() const { return running ? running : L; }

    // The core of a state made by lua::State, or none.
    static StateCore* From(lua_State* L);
    static const char kRegistryKey;
};

}  // namespace lua
