#pragma once
// Counted references to Lua values. Copies share one registry slot, which is
// released with the last copy. Once the state is closed a reference is
// harmless: it pushes nil, and calling a Function does nothing.
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <lua.hpp>

#include "host/script/lua/CallCounts.h"
#include "host/script/lua/CallFrame.h"
#include "host/script/lua/Stack.h"
#include "host/script/lua/StateCore.h"

namespace lua {

// Any Lua value, held for later.
class Value {
public:
    Value() = default;
    // References the value at idx of a state made by lua::State.
    Value(lua_State* L, int idx);

    // Holds nothing (made empty, or from nil).
    bool IsNil() const { return !slot_; }
    // Holds a value and its state is still open.
    explicit operator bool() const { return slot_ && slot_->core->open; }

    // Pushes the value (nil when empty or the state is gone). Returns 1.
    int PushTo(lua_State* L) const;

    // Whether both hold the very same Lua value (raw equality, no __eq):
    // two empty ones are, values of different or closed states are not.
    bool RawEquals(const Value& other) const;

    // The value as T, or none when it does not convert.
    template <class T>
    std::optional<T> As() const {
        if (!*this) return std::nullopt;
        lua_State* L = slot_->core->CallThread();
        const int top = lua_gettop(L);
        PushTo(L);
        std::optional<T> out;
        try {
            out = Stack<T>::Get(L, -1);
        } catch (const Error&) {
        }
        lua_settop(L, top);
        return out;
    }

protected:
    struct Slot {
        std::shared_ptr<StateCore> core;
        int ref = LUA_NOREF;
        OpCount* origin = nullptr;  // the bound function it was handed to, if any
        ~Slot();
    };
    void CountCallback() const {
        if (slot_->origin) Bump(slot_->origin->callbacks);
    }
    std::shared_ptr<Slot> slot_;
};

// A Lua function (or anything callable) held by the host. Every call goes
// through the protected gateway: an error is logged with its traceback and
// the call reports false.
class Function : public Value {
public:
    Function() = default;
    Function(lua_State* L, int idx) : Value(L, idx) {}

    template <class... A>
    bool operator()(A&&... args) const {
        return Call(std::forward<A>(args)...);
    }
    template <class... A>
    bool Call(A&&... args) const {
        if (!*this) return false;
        CountCallback();
        CallFrame frame(*slot_->core, "Lua callback");
        frame.Pushed(PushTo(frame.L()));
        const int n = frame.PushArgs(std::forward<A>(args)...);
        return n >= 0 && frame.Invoke(n, 0);
    }
    // Calls and converts the first result; none on error or mismatch.
    template <class R, class... A>
    std::optional<R> CallResult(A&&... args) const {
        if (!*this) return std::nullopt;
        CountCallback();
        CallFrame frame(*slot_->core, "Lua callback");
        frame.Pushed(PushTo(frame.L()));
        const int n = frame.PushArgs(std::forward<A>(args)...);
        if (n < 0 || !frame.Invoke(n, 1)) return std::nullopt;
        return frame.template Result<R>("Lua callback");
    }
};

// The arguments from a position to the end, passed through untouched (a
// host operation taking "any values" forwards them to another Lua call).
struct StackArgs {
    lua_State* L = nullptr;
    int first = 1;
    int count = 0;
};

template <>
struct Stack<Value> {
    static int Push(lua_State* L, const Value& v) { return v.PushTo(L); }
    static Value Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return Value();
        return Value(L, idx);
    }
    static bool Is(lua_State*, int) { return true; }
};

template <>
struct Stack<Function> {
    static int Push(lua_State* L, const Function& f) { return f.PushTo(L); }
    static Function Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return Function();
        if (!Is(L, idx)) detail::ThrowExpected(L, idx, "function");
        return Function(L, idx);
    }
    static bool Is(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx) || lua_isfunction(L, idx)) return true;
        if (!luaL_getmetafield(L, idx, "__call")) return false;
        lua_pop(L, 1);
        return true;
    }
};

template <>
struct Stack<StackArgs> {
    static int Push(lua_State* L, const StackArgs& a) {
        if (a.count <= 0) return 0;
        if (!lua_checkstack(L, a.count + 1)) throw Error("Lua stack overflow");
        if (a.L == L) {
            for (int i = 0; i < a.count; ++i) lua_pushvalue(L, a.first + i);
        } else {
            for (int i = 0; i < a.count; ++i) lua_pushvalue(a.L, a.first + i);
            lua_xmove(a.L, L, a.count);
        }
        return a.count;
    }
};

// --- CallFrame templates (they need Stack) ----------------------------------

namespace detail {
// Pushing these never throws (short of running out of memory).
template <class T>
constexpr bool kPlainPush = std::is_arithmetic_v<std::decay_t<T>> || std::is_enum_v<std::decay_t<T>> ||
                            std::is_same_v<std::decay_t<T>, std::string> ||
                            std::is_same_v<std::decay_t<T>, std::string_view> ||
                            std::is_same_v<std::decay_t<T>, const char*> ||
                            std::is_same_v<std::decay_t<T>, char*> || std::is_same_v<std::decay_t<T>, std::nullptr_t> ||
                            std::is_base_of_v<Value, std::decay_t<T>>;
}  // namespace detail

template <class... A>
int CallFrame::PushArgs(A&&... args) {
    if constexpr (sizeof...(A) == 0) {
        return 0;
    } else if constexpr ((detail::kPlainPush<A> && ...) && sizeof...(A) <= 8) {
        // Lua guarantees LUA_MINSTACK free slots, enough for short lists.
        return (0 + ... + lua::Push(L_, std::forward<A>(args)));
    } else {
        const int top = lua_gettop(L_);
        try {
            if (!lua_checkstack(L_, static_cast<int>(sizeof...(A)) + 2)) throw Error("Lua stack overflow");
            return (0 + ... + lua::Push(L_, std::forward<A>(args)));
        } catch (const std::exception& e) {
            lua_settop(L_, top);
            ReportArgumentError(e.what());
            return -1;
        }
    }
}

template <class R>
std::optional<R> CallFrame::Result(std::string_view what) {
    static_assert(!std::is_same_v<R, std::string_view> && !std::is_same_v<R, const char*>,
                  "a result must own its data: the stack is reset after the call");
    try {
        return Stack<R>::Get(L_, -1);
    } catch (const std::exception& e) {
        ReportResultError(what, e.what());
        return std::nullopt;
    }
}

}  // namespace lua
