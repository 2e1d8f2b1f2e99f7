// A script calling the host: a function bound through the binding layer
// against a hand-written lua_CFunction doing the same work with the same
// checks (the object's class and liveness, each argument's type), called by
// the same Lua loop on the same state.
//
// A component is held weakly by Lua; the layer locks it for the call so a
// call that destroys it does not run on freed memory. MethodOnComponent's
// raw side does the same; MethodOnComponentRawUnheld's only checks that it
// is alive, which shows what holding it costs.
//
// Each iteration runs one block of calls through each side (each side first
// in turn), so load on the machine hits both alike. Counters, as medians
// over the iteration's pairs of blocks: raw_ns and bound_ns per call, and
// ratio = bound / raw of each pair, the figure to quote. Run with
// --benchmark_repetitions=N for the median of N runs. JitOn/* and JitOff/* use two
// states, the second with the JIT engine off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "host/script/lua/Lua.h"

namespace {

// What the calls reach.
struct Calc {
    static double Add(double a, double b) { return a + b; }
};

class Counter {
public:
    double Add(double v) { return total += v; }
    double total = 0;
};

class Probe : public engine::Component {
public:
    double Hit(double v) { return hits += v; }
    double hits = 0;
};

double LengthOf(std::string_view s) { return static_cast<double>(s.size()); }

// --- the raw side: the C API by hand ---------------------------------------

// The host object of class `want` at idx, checked as the layer checks it, or
// none (the caller raises).
void* RawObject(lua_State* L, int idx, const std::type_info& want) {
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_objlen(L, idx) != sizeof(lua::Box)) return nullptr;
    auto* b = static_cast<lua::Box*>(lua_touserdata(L, idx));
    if (b->magic != lua::Box::kMagic) return nullptr;
    void* p = b->ptr;
    for (const lua::ClassInfo* c = b->cls; c; c = c->base) {
        if (*c->type == want) return b->Alive() ? p : nullptr;
        if (c->toBase) p = c->toBase(p);
    }
    return nullptr;
}

int RawAdd(lua_State* L) {
    if (!lua_isnumber(L, 1)) return luaL_typerror(L, 1, "number");
    if (!lua_isnumber(L, 2)) return luaL_typerror(L, 2, "number");
    lua_pushnumber(L, Calc::Add(lua_tonumber(L, 1), lua_tonumber(L, 2)));
    return 1;
}

int RawCounterAdd(lua_State* L) {
    auto* c = static_cast<Counter*>(RawObject(L, 1, typeid(Counter)));
    if (!c) return luaL_typerror(L, 1, "Counter");
    if (!lua_isnumber(L, 2)) return luaL_typerror(L, 2, "number");
    lua_pushnumber(L, c->Add(lua_tonumber(L, 2)));
    return 1;
}

int RawProbeHit(lua_State* L) {
    auto* p = static_cast<Probe*>(RawObject(L, 1, typeid(Probe)));
    if (!p) return luaL_typerror(L, 1, "Probe");
    if (!lua_isnumber(L, 2)) return luaL_typerror(L, 2, "number");
    lua_pushnumber(L, p->Hit(lua_tonumber(L, 2)));
    return 1;
}

// The same, also holding the component for the call as the layer does, so a
// call that destroys it (its own object destroyed at once, say) never runs
// on freed memory: the box's weak handle locked for the call.
int RawProbeHitHeld(lua_State* L) {
    auto* p = static_cast<Probe*>(RawObject(L, 1, typeid(Probe)));
    if (!p) return luaL_typerror(L, 1, "Probe");
    std::shared_ptr<void> held = static_cast<lua::Box*>(lua_touserdata(L, 1))->weak.lock();
    if (!held) return luaL_typerror(L, 1, "Probe");
    if (!lua_isnumber(L, 2)) return luaL_typerror(L, 2, "number");
    lua_pushnumber(L, p->Hit(lua_tonumber(L, 2)));
    return 1;
}

int RawLength(lua_State* L) {
    const int t = lua_type(L, 1);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) return luaL_typerror(L, 1, "string");
    size_t len = 0;
    const char* s = lua_tolstring(L, 1, &len);
    lua_pushnumber(L, LengthOf({s, len}));
    return 1;
}

// --- the state -------------------------------------------------------------

// Each case's loop, the same for both sides: f is the function, o the object.
constexpr const char* kLoops = R"(
Loops = {
    Static = function(f, o, n) local s = 0 for i = 1, n do s = s + f(i, 1) end return s end,
    Method = function(f, o, n) local s = 0 for i = 1, n do s = s + f(o, 1) end return s end,
    String = function(f, o, n) local s = 0 for i = 1, n do s = s + f("MainScene") end return s end,
}
)";

struct Bench {
    explicit Bench(bool jit) {
        engine::SetLogSink([](engine::LogLevel, std::string_view) {});
        lua_State* L = state.L();
        if (!jit) luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
        lua::Class<Calc>(L, "Calc").Static("Add", &Calc::Add).Static("Length", &LengthOf);
        lua::Class<Counter>(L, "Counter").Method("Add", &Counter::Add);
        lua::Class<engine::Component>(L, "Component");
        lua::Class<Probe, engine::Component>(L, "Probe").Method("Hit", &Probe::Hit);
        state.SetGlobal("counter", &counter);
        probe = engine.world().CreateObject("probe")->AddComponent<Probe>();
        state.SetGlobal("probe", probe);
        lua_register(L, "RawAdd", RawAdd);
        lua_register(L, "RawCounterAdd", RawCounterAdd);
        lua_register(L, "RawProbeHit", RawProbeHit);
        lua_register(L, "RawProbeHitHeld", RawProbeHitHeld);
        lua_register(L, "RawLength", RawLength);
        state.DoString(kLoops, "=bench");
    }
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    engine::Engine engine{clock};
    lua::State state;
    Counter counter;
    Probe* probe = nullptr;
};

Bench& Shared(bool jit) {
    static Bench on(true), off(false);
    return jit ? on : off;
}

// Pushes the global at a dotted path.
void PushPath(lua_State* L, std::string_view path) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t at = 0;
    while (at <= path.size()) {
        size_t dot = path.find('.', at);
        if (dot == std::string_view::npos) dot = path.size();
        lua_pushlstring(L, path.data() + at, dot - at);
        lua_gettable(L, -2);
        lua_remove(L, -2);
        at = dot + 1;
    }
}

double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

struct Case {
    const char* loop;    // Loops[loop]
    const char* object;  // global passed as o, or none
    const char* raw;     // the raw function
    const char* bound;   // the bound one, by its dotted path
};

void Paired(benchmark::State& st, bool jit, Case c) {
    using Clock = std::chrono::steady_clock;
    constexpr int kCalls = 200;
    lua_State* L = Shared(jit).state.L();
    const int top = lua_gettop(L);
    PushPath(L, std::string("Loops.") + c.loop);  // top+1
    PushPath(L, c.raw);                            // top+2
    PushPath(L, c.bound);                          // top+3
    if (c.object) PushPath(L, c.object);           // top+4
    else lua_pushnil(L);
    if (!lua_isfunction(L, top + 1) || !lua_isfunction(L, top + 2) || !lua_isfunction(L, top + 3)) {
        st.SkipWithError("case not set up");
        lua_settop(L, top);
        return;
    }
    auto block = [&](int fn) {
        lua_pushvalue(L, top + 1);
        lua_pushvalue(L, fn);
        lua_pushvalue(L, top + 4);
        lua_pushinteger(L, kCalls);
        if (lua_pcall(L, 3, 1, 0) != 0) return false;
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return true;
    };
    // Warm both sides (the JIT records its traces here).
    for (int i = 0; i < 50; ++i)
        if (!block(top + 2) || !block(top + 3)) {
            st.SkipWithError(lua_tostring(L, -1));
            lua_settop(L, top);
            return;
        }
    // Per pair of blocks: a block the scheduler interrupted spoils only its
    // own pair, and the medians leave it out.
    std::vector<double> raw, bound, ratio;
    bool rawFirst = true;
    for (auto _ : st) {
        double ns[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            const bool isRaw = (side == 0) == rawFirst;
            const auto t0 = Clock::now();
            block(isRaw ? top + 2 : top + 3);
            ns[isRaw ? 0 : 1] = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        }
        raw.push_back(ns[0] / kCalls);
        bound.push_back(ns[1] / kCalls);
        ratio.push_back(ns[0] > 0 ? ns[1] / ns[0] : 0);
        rawFirst = !rawFirst;
    }
    lua_settop(L, top);
    st.counters["raw_ns"] = Median(raw);
    st.counters["bound_ns"] = Median(bound);
    st.counters["ratio"] = Median(ratio);
}

const Case kStatic{"Static", nullptr, "RawAdd", "Calc.Add"};
const Case kMethod{"Method", "counter", "RawCounterAdd", "Counter.Add"};
const Case kComponent{"Method", "probe", "RawProbeHitHeld", "Probe.Hit"};
const Case kComponentUnheld{"Method", "probe", "RawProbeHit", "Probe.Hit"};
const Case kString{"String", nullptr, "RawLength", "Calc.Length"};

BENCHMARK_CAPTURE(Paired, JitOn/StaticNumbers, true, kStatic);
BENCHMARK_CAPTURE(Paired, JitOn/MethodOnObject, true, kMethod);
BENCHMARK_CAPTURE(Paired, JitOn/MethodOnComponent, true, kComponent);
BENCHMARK_CAPTURE(Paired, JitOn/StringArgument, true, kString);
BENCHMARK_CAPTURE(Paired, JitOn/MethodOnComponentRawUnheld, true, kComponentUnheld);
BENCHMARK_CAPTURE(Paired, JitOff/StaticNumbers, false, kStatic);
BENCHMARK_CAPTURE(Paired, JitOff/MethodOnObject, false, kMethod);
BENCHMARK_CAPTURE(Paired, JitOff/MethodOnComponent, false, kComponent);
BENCHMARK_CAPTURE(Paired, JitOff/StringArgument, false, kString);
BENCHMARK_CAPTURE(Paired, JitOff/MethodOnComponentRawUnheld, false, kComponentUnheld);

}  // namespace

BENCHMARK_MAIN();
