#pragma once
// C++ callables as Lua functions. Each bound function is a C closure over a
// FunctionSlot that holds one or more overloads. The closure is the only
// frame that raises a Lua error, and it does so after the call's C++ scope
// has closed, with every C++ object of the call already destroyed. A C++
// exception in the callable becomes a Lua error carrying its text.
//
// Every script-to-host call goes through here, so the common case is kept
// short: a function with one overload runs a call made for its own type
// (CallSingle<C>), which reads the arguments and calls without a virtual
// call, under one try for the whole call. Only overloaded names take the
// generic path that matches the arguments first.
//
// Reaching the slot from the closure's upvalue costs more through the C API
// than the rest of a cheap call, so functions registered on a class get a
// C function of their own from a fixed pool (Trampoline.h) that finds its
// slot in a static table instead. The upvalue still keeps the slot alive;
// when the pool is used up, the closure reads it from there.
#include <array>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "host/script/lua/CallCounts.h"
#include "host/script/lua/Function.h"
#include "host/script/lua/LuaKind.h"
#include "host/script/lua/Stack.h"
#include "host/script/lua/Trampoline.h"

namespace lua {
namespace detail {

class Callable {
public:
    virtual ~Callable() = default;
    // Reads the arguments, calls, pushes the results; returns their count.
    // Throws on bad arguments (an ArgumentError naming which) or when the
    // callable throws.
    virtual int Call(lua_State* L) = 0;
    // The call of a slot holding only this callable.
    virtual SlotCall Dispatcher() const = 0;
    // Whether the arguments on the stack fit (used to pick an overload).
    virtual bool Match(lua_State* L) const = 0;
    // The parameter list for messages, e.g. "(string, number)".
    virtual std::string Describe() const = 0;
    // For the generated API reference: the Lua kinds (LuaKind.h) of the
    // parameters, the object of a method left out, and of the result.
    virtual std::vector<std::string> ParamKinds() const { return {}; }
    virtual std::string ResultKind() const { return {}; }
};

// A wrong argument; the slot adds the function's name.
struct ArgumentError : TypeError {
    ArgumentError(int index, bool self, const std::string& what) : TypeError(what), index(index), self(self) {}
    int index;
    bool self;
};

// Marks which thread is inside the host, so host calls back into Lua run on
// it (a coroutine stays on its own stack, a finaliser in its own frame).
// `op` is the bound function being called, if any (the callbacks' count).
struct RunningScope {
    RunningScope(StateCore* core, lua_State* L, OpCount* op = nullptr)
        : core(core), previous(core ? core->running : nullptr), previousOp(core ? core->calling : nullptr) {
        if (core) {
            core->running = L;
            core->calling = op;
        }
    }
    ~RunningScope() {
        if (core) {
            core->running = previous;
            core->calling = previousOp;
        }
    }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
    StateCore* core;
    lua_State* previous;
    OpCount* previousOp;
};

struct FunctionSlot {
    std::string name;  // "DownManager.DownlaodFile"
    std::vector<std::unique_ptr<Callable>> overloads;
    StateCore* core = nullptr;
    Callable* single = nullptr;  // the only overload; none once there are more
    OpCount* count = nullptr;    // its calls (never null)
    SlotCall call = nullptr;     // the one overload's, the generic path, or CallCollected
    int trampoline = -1;         // its entry in the pool, if it has one
    // The generic path: picks the overload, calls. The results' count, or -1
    // with the error message left for the closure to raise.
    int Invoke(lua_State* L);
    // Called inside a catch block: turns the exception being handled into
    // the pending message and gives -1. Lua's own unwinding is rethrown.
    int Fail(lua_State* L);
    void BadArgument(int index, bool self, const char* what);
    // Every closure over the slot runs `fn` from now on.
    void SetCall(SlotCall fn);
};

// Errors leave C++ through these: the message is stored outside every C++
// frame, and the C boundary raises it (with the caller's position) once
// every C++ scope of the call has closed.
void SetPendingError(std::string message);
int RaisePendingError(lua_State* L);

// The call of a slot whose one overload is a C.
template <class C>
int CallSingle(lua_State* L, FunctionSlot* slot) {
    Bump(slot->count->calls);
    int n;
    {
        RunningScope scope(slot->core, L, slot->count);
        try {
            n = static_cast<C*>(slot->single)->C::Call(L);
        } catch (...) {
            n = slot->Fail(L);
        }
    }
    if (n < 0) return RaisePendingError(L);  // only trivially destructible locals remain
    return n;
}

// Pool entries (Trampoline.h): one is taken when a class function is
// registered and given back when its state closes. A finaliser run by the
// close may still call it after its slot was collected, so it goes to no
// other function while that state is open.
// A free entry bound to the slot (recorded in its state), or -1 when none is left.
int TakeTrampoline(FunctionSlot* slot, StateCore& core);
// Gives back a closed state's entries.
void ReleaseTrampolines(std::vector<int>& entries);
// Entries not in use (tests).
int FreeTrampolines();

// Pushes a new Lua function for `callable`.
void PushFunction(lua_State* L, std::string name, std::unique_ptr<Callable> callable);
// Sets table[name] (table at tableIdx) to the callable, adding an overload
// when a bound function of that name is already there.
// `cls` names the class whose member it is (for the call counts).
void SetFunction(lua_State* L, int tableIdx, const char* name, std::string qualified,
                 std::unique_ptr<Callable> callable, std::string_view cls = {});

// --- signatures ----------------------------------------------------------

template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class R, class... P>
struct Signature<R (*)(P...)> {
    using Result = R;
    using Params = std::tuple<P...>;
};
template <class R, class... P>
struct Signature<R (*)(P...) noexcept> : Signature<R (*)(P...)> {};
template <class R, class... P>
struct Signature<R(P...)> : Signature<R (*)(P...)> {};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...)> : Signature<R (*)(P...)> {};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...) const> : Signature<R (*)(P...)> {};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...) noexcept> : Signature<R (*)(P...)> {};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...) const noexcept> : Signature<R (*)(P...)> {};

// --- parameters ------------------------------------------------------------

// How one C++ parameter is read from Lua: how many stack slots it takes
// (0 for lua_State*, all the rest for StackArgs), what it holds during the
// call, and how it is passed on.
template <class P>
struct Param {
    using D = std::remove_cvref_t<P>;
    static constexpr int kSlots = 1;
    static constexpr bool kOptional = false;
    using Holder = D;
    static Holder Read(lua_State* L, int idx) { return Stack<D>::Get(L, idx); }
    static P Pass(Holder& h) {
        if constexpr (std::is_lvalue_reference_v<P>) return h;
        else return std::move(h);
    }
    static bool Is(lua_State* L, int idx) { return Stack<D>::Is(L, idx); }
    static std::string Name() { return DemangledName(typeid(D)); }
};

template <>
struct Param<lua_State*> {
    static constexpr int kSlots = 0;
    static constexpr bool kOptional = true;
    using Holder = lua_State*;
    static Holder Read(lua_State* L, int) { return L; }
    static lua_State* Pass(Holder& h) { return h; }
    static bool Is(lua_State*, int) { return true; }
    static std::string Name() { return ""; }
};

template <class P>
    requires std::is_same_v<std::remove_cvref_t<P>, StackArgs>
struct Param<P> {
    static constexpr int kSlots = -1;  // the rest
    static constexpr bool kOptional = true;
    using Holder = StackArgs;
    static Holder Read(lua_State* L, int idx) {
        const int top = lua_gettop(L);
        return StackArgs{L, idx, top >= idx ? top - idx + 1 : 0};
    }
    static P Pass(Holder& h) { return h; }
    static bool Is(lua_State*, int) { return true; }
    static std::string Name() { return "..."; }
};

template <class T>
struct Param<std::optional<T>> {
    static constexpr int kSlots = 1;
    static constexpr bool kOptional = true;
    using Holder = std::optional<T>;
    static Holder Read(lua_State* L, int idx) { return Stack<std::optional<T>>::Get(L, idx); }
    static std::optional<T> Pass(Holder& h) { return std::move(h); }
    static bool Is(lua_State* L, int idx) { return Stack<std::optional<T>>::Is(L, idx); }
    static std::string Name() { return Param<T>::Name() + "?"; }
};

struct ObjectHolder {
    void* ptr = nullptr;
    std::shared_ptr<void> keep;
};

// The box at idx when it holds exactly the class asked for, or none.
[[gnu::always_inline]] inline const Box* ExactBox(lua_State* L, int idx, const std::type_info& want) {
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_objlen(L, idx) != sizeof(Box)) return nullptr;
    const auto* b = static_cast<const Box*>(lua_touserdata(L, idx));
    return b->magic == Box::kMagic && b->cls->type == &want ? b : nullptr;
}
[[noreturn]] void ThrowBadObject(lua_State* L, int idx, ObjectStatus status, const std::type_info& want);

// A host object parameter. Taken by reference it must be there and alive;
// by pointer, nil and destroyed objects give null. The holder keeps a live
// object alive for the call.
template <class D, bool kRequired>
struct ObjectParam {
    static constexpr int kSlots = 1;
    static constexpr bool kOptional = !kRequired;
    using Holder = ObjectHolder;
    static Holder Read(lua_State* L, int idx) {
        // The common cases in line: a box of exactly this class, an engine
        // object (held weakly) above all. Its lock goes into a holder of its
        // own, returned whole: locked into the call's holder in place, or
        // moved in from a temporary, the call measured about a quarter slower
        // with the JIT on (a stalled reload, bench_script_to_host).
        const Box* b = ExactBox(L, idx, typeid(D));
        if (b && b->weakHeld && !b->strong) [[likely]] {
            Holder h{b->ptr, b->weak.lock()};
            if (h.keep && !(b->cls->isDestroyed && b->cls->isDestroyed(b->ptr))) [[likely]]
                return h;
            return Failed(L, idx, ObjectStatus::Destroyed);
        }
        return Other(L, idx, b);
    }
    static bool Is(lua_State* L, int idx) {
        void* p = nullptr;
        const ObjectStatus st = ReadObject(L, idx, typeid(D), &p, nullptr);
        return kRequired ? st == ObjectStatus::Ok : st != ObjectStatus::WrongType;
    }
    static std::string Name() { return DemangledName(typeid(D)) + (kRequired ? "" : "*"); }

private:
    // Any other value; exact: the box when it holds exactly this class (not weakly).
    static Holder Other(lua_State* L, int idx, const Box* exact) {
        if (exact) {
            if (exact->cls->isDestroyed && exact->cls->isDestroyed(exact->ptr))
                return Failed(L, idx, ObjectStatus::Destroyed);
            return Holder{exact->ptr, exact->strong};
        }
        Holder h;
        const ObjectStatus st = ReadObject(L, idx, typeid(D), &h.ptr, &h.keep);
        if (st != ObjectStatus::Ok) h = Failed(L, idx, st);
        return h;
    }
    // A required object throws; an optional one reads as null unless of another type.
    static Holder Failed(lua_State* L, int idx, ObjectStatus st) {
        if (kRequired || st == ObjectStatus::WrongType) ThrowBadObject(L, idx, st, typeid(D));
        return {};
    }
};

template <class P>
    requires(std::is_reference_v<P> && HostObject<std::remove_cvref_t<P>>)
struct Param<P> : ObjectParam<std::remove_cvref_t<P>, true> {
    static P Pass(ObjectHolder& h) { return static_cast<P>(*static_cast<std::remove_cvref_t<P>*>(h.ptr)); }
};

template <class T>
    requires std::is_class_v<T>
struct Param<T*> : ObjectParam<std::remove_cv_t<T>, false> {
    static T* Pass(ObjectHolder& h) { return static_cast<T*>(h.ptr); }
};

// Where each parameter starts on the stack (1-based); the last entry is the
// first slot past them all, INT_MAX when a StackArgs takes the rest.
template <class... P>
constexpr std::array<int, sizeof...(P) + 1> SlotStarts() {
    std::array<int, sizeof...(P) + 1> out{};
    constexpr int slots[] = {Param<P>::kSlots..., 0};
    int at = 1;
    for (size_t i = 0; i < sizeof...(P); ++i) {
        out[i] = at;
        at = slots[i] < 0 ? INT_MAX : at + slots[i];
    }
    out[sizeof...(P)] = at;
    return out;
}

// The number of leading parameters that must be present.
template <class... P>
constexpr int RequiredSlots() {
    constexpr bool optional[] = {Param<P>::kOptional..., true};
    constexpr int slots[] = {Param<P>::kSlots..., 0};
    int required = 0, at = 0;
    for (size_t i = 0; i < sizeof...(P); ++i) {
        if (slots[i] > 0) at += slots[i];
        if (!optional[i]) required = at;
    }
    return required;
}

// Reads one parameter. A TypeError while reading becomes an ArgumentError
// naming the argument; the handler costs nothing on the way that succeeds,
// so a call notes nothing per argument.
template <class P>
[[gnu::always_inline]] inline typename Param<P>::Holder ReadParam(lua_State* L, int idx, int paramIndex, bool method) {
    try {
        return Param<P>::Read(L, idx);
    } catch (const ArgumentError&) {
        throw;
    } catch (const TypeError& e) {
        // Methods count their arguments after the object, as Lua's own messages do.
        throw ArgumentError(method ? idx - 1 : idx, method && paramIndex == 0, e.what());
    }
}

template <class R>
int PushResult(lua_State* L, R&& r) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_lvalue_reference_v<R> && HostObject<D>) {
        // A host object returned by reference is the object itself, not a copy.
        return Stack<D*>::Push(L, const_cast<D*>(&r));
    } else {
        return lua::Push(L, std::forward<R>(r));
    }
}

// A functor whose parameters are read from Lua in order. For a method the
// first parameter is the object itself (the self argument).
template <class F, class R, class... P>
class FunctorCallable final : public Callable {
public:
    FunctorCallable(F fn, bool method) : fn_(std::move(fn)), method_(method) {}

    // In line in CallSingle, whose one frame is then the whole call.
    [[gnu::always_inline]] int Call(lua_State* L) override { return CallWith(L, std::index_sequence_for<P...>{}); }
    SlotCall Dispatcher() const override { return &CallSingle<FunctorCallable>; }

    bool Match(lua_State* L) const override {
        const int n = lua_gettop(L);
        constexpr auto starts = SlotStarts<P...>();
        if (n < RequiredSlots<P...>() || (starts[sizeof...(P)] != INT_MAX && n >= starts[sizeof...(P)]))
            return false;
        return MatchWith(L, n, std::index_sequence_for<P...>{});
    }

    std::string Describe() const override {
        std::string out = "(";
        [[maybe_unused]] bool first = true;
        ((AppendName<P>(out, first)), ...);
        return out + ")";
    }

    std::vector<std::string> ParamKinds() const override {
        std::vector<std::string> kinds;
        ((kinds.push_back(LuaKind<P>())), ...);
        std::erase(kinds, std::string());
        if (method_ && !kinds.empty()) kinds.erase(kinds.begin());
        return kinds;
    }
    std::string ResultKind() const override { return LuaKind<R>(); }

private:
    template <size_t... I>
    [[gnu::always_inline]] int CallWith([[maybe_unused]] lua_State* L, std::index_sequence<I...>) {
        [[maybe_unused]] constexpr auto starts = SlotStarts<P...>();
        // Braced initialisation reads the arguments left to right.
        std::tuple<typename Param<P>::Holder...> held{
            ReadParam<P>(L, starts[I], static_cast<int>(I), method_)...};
        if constexpr (std::is_void_v<R>) {
            std::invoke(fn_, Param<P>::Pass(std::get<I>(held))...);
            return 0;
        } else {
            return PushResult<R>(L, std::invoke(fn_, Param<P>::Pass(std::get<I>(held))...));
        }
    }
    template <size_t... I>
    bool MatchWith([[maybe_unused]] lua_State* L, [[maybe_unused]] int n, std::index_sequence<I...>) const {
        [[maybe_unused]] constexpr auto starts = SlotStarts<P...>();
        return ((Param<P>::kSlots == 0 || starts[I] > n ? Param<P>::kOptional || Param<P>::kSlots == 0
                                                        : Param<P>::Is(L, starts[I])) &&
                ...);
    }
    template <class Q>
    static void AppendName(std::string& out, bool& first) {
        const std::string n = Param<Q>::Name();
        if (n.empty()) return;
        if (!first) out += ", ";
        out += n;
        first = false;
    }

    F fn_;
    bool method_;
};

template <class F, class R, class Tuple>
struct MakeCallableFor;
template <class F, class R, class... P>
struct MakeCallableFor<F, R, std::tuple<P...>> {
    static std::unique_ptr<Callable> Make(F fn, bool method) {
        return std::make_unique<FunctorCallable<F, R, P...>>(std::move(fn), method);
    }
};

// Any callable with a fixed signature: function pointer or functor.
template <class F>
std::unique_ptr<Callable> MakeCallable(F fn, bool method = false) {
    using S = Signature<std::decay_t<F>>;
    return MakeCallableFor<std::decay_t<F>, typename S::Result, typename S::Params>::Make(std::move(fn), method);
}

}  // namespace detail

// Callbacks: a Lua function where the host expects std::function. The
// wrapper holds a counted reference; after the state is closed calling it
// does nothing (and a result-returning one gives R{}).
template <class R, class... A>
struct Stack<std::function<R(A...)>> {
    static int Push(lua_State* L, const std::function<R(A...)>& f) {
        if (!f) { lua_pushnil(L); return 1; }
        detail::PushFunction(L, "callback", detail::MakeCallable(f));
        return 1;
    }
    static std::function<R(A...)> Get(lua_State* L, int idx) {
        Function fn = Stack<Function>::Get(L, idx);
        if (fn.IsNil()) return {};
        if constexpr (std::is_void_v<R>) {
            return [fn](A... args) { fn.Call(std::forward<A>(args)...); };
        } else {
            return [fn](A... args) -> R { return fn.template CallResult<R>(std::forward<A>(args)...).value_or(R{}); };
        }
    }
    static bool Is(lua_State* L, int idx) { return Stack<Function>::Is(L, idx); }
};

}  // namespace lua
