// A host-to-Lua call by global name through the binding layer against the
// bare C API (lua_getglobal + lua_pcall) on the same state, in the same run.
//
// Raw/* and Layer/* time each side on its own. Pair/* alternates blocks of
// raw and layer calls inside one benchmark (each side first in turn) and
// reports both per-call times and their ratio as counters, so load on the
// machine hits both sides alike; that ratio is the figure to quote. The
// reporter also prints layer/raw for the separate runs.
// BENCH_NOJIT=1 runs the Lua side on the interpreter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PairedCalls.h"
#include "bench/support/RatioReporter.h"
#include "host/script/lua/Lua.h"

namespace {

constexpr const char* kScript = R"(
counter = 0
function Tick(n) counter = counter + n end
Game = { Tick = function(n) counter = counter + n end }
function Named(name, n) if name then counter = counter + n end end
)";

lua::State& Shared() {
    static lua::State state;
    static const bool ready = [] {
        if (std::getenv("BENCH_NOJIT")) luaJIT_setmode(state.L(), 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
        return state.DoString(kScript, "=bench");
    }();
    (void)ready;
    return state;
}

// One case: the same call made through the raw C API and through the layer.
struct GlobalNumber {
    static void Raw(lua_State* L, double n) { RawCallTick(L, n); }
    static bool Layer(lua::State& s, double n) { return s.Call("Tick", n); }
};

struct DottedNumber {
    static void Raw(lua_State* L, double n) {
        lua_getglobal(L, "Game");
        lua_getfield(L, -1, "Tick");
        lua_remove(L, -2);
        lua_pushnumber(L, n);
        if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
    }
    static bool Layer(lua::State& s, double n) { return s.Call("Game.Tick", n); }
};

struct GlobalStringNumber {
    static inline const std::string name = "MainScene";
    static void Raw(lua_State* L, double n) { RawCallNamed(L, n); }
    static bool Layer(lua::State& s, double n) { return s.Call("Named", name, n); }
};

template <class Case>
void RawOnly(benchmark::State& st) {
    lua_State* L = Shared().L();
    double i = 0;
    for (auto _ : st) Case::Raw(L, ++i);
}

template <class Case>
void LayerOnly(benchmark::State& st) {
    lua::State& s = Shared();
    double i = 0;
    for (auto _ : st) benchmark::DoNotOptimize(Case::Layer(s, ++i));
}

// Alternates blocks of raw and layer calls; counters give ns per call.
template <class Case>
void Paired(benchmark::State& st) {
    lua::State& s = Shared();
    lua_State* L = s.L();
    RunPairedCalls(
        st, [L](double n) { Case::Raw(L, n); }, [&s](double n) { benchmark::DoNotOptimize(Case::Layer(s, n)); },
        "layer");
}

BENCHMARK(Paired<GlobalNumber>)->Name("Pair/GlobalNumber");
BENCHMARK(Paired<DottedNumber>)->Name("Pair/DottedNumber");
BENCHMARK(Paired<GlobalStringNumber>)->Name("Pair/GlobalStringNumber");
BENCHMARK(RawOnly<GlobalNumber>)->Name("Raw/GlobalNumber");
BENCHMARK(LayerOnly<GlobalNumber>)->Name("Layer/GlobalNumber");
BENCHMARK(RawOnly<DottedNumber>)->Name("Raw/DottedNumber");
BENCHMARK(LayerOnly<DottedNumber>)->Name("Layer/DottedNumber");
BENCHMARK(RawOnly<GlobalStringNumber>)->Name("Raw/GlobalStringNumber");
BENCHMARK(LayerOnly<GlobalStringNumber>)->Name("Layer/GlobalStringNumber");

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    velto_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Layer time / raw time per separately timed case.
    for (const char* name : {"GlobalNumber", "DottedNumber", "GlobalStringNumber"}) {
        const auto layer = reporter.Seconds(std::string("Layer/") + name);
        const auto raw = reporter.Seconds(std::string("Raw/") + name);
        if (layer && raw && *raw > 0) std::printf("separate %-24s layer/raw = %.3f\n", name, *layer / *raw);
    }
    benchmark::Shutdown();
    return 0;
}
