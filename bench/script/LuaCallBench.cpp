// A host-to-Lua call by global name through the binding layer against the
// bare C API (lua_getglobal + lua_pcall) on the same state, in the same run.
//
// Raw_* and Layer_* time each side on its own. Pair_* alternates blocks of
// raw and layer calls inside one benchmark and reports both per-call times
// and their ratio as counters, so load on the machine hits both sides
// alike; that ratio is the figure to quote. The reporter also prints
// layer/raw for the separate runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "host/script/lua/Lua.h"

namespace {

constexpr const char* kScript = R"(
counter = 0
function Tick(n) counter = counter + n end
Game = { Tick = function(n) counter = counter + n end }
function Named(name, n) if name then counter = counter + n end end
)";

struct Fixture {
    lua::State state;
    Fixture() {
        if (std::getenv("BENCH_NOJIT")) luaJIT_setmode(state.L(), 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
        state.DoString(kScript, "=bench");
    }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

void Raw_GlobalNumber(benchmark::State& st) {
    lua_State* L = Shared().state.L();
    double i = 0;
    for (auto _ : st) {
        lua_getglobal(L, "Tick");
        lua_pushnumber(L, ++i);
        if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
    }
}

void Layer_GlobalNumber(benchmark::State& st) {
    lua::State& s = Shared().state;
    double i = 0;
    for (auto _ : st) benchmark::DoNotOptimize(s.Call("Tick", ++i));
}

void Raw_DottedNumber(benchmark::State& st) {
    lua_State* L = Shared().state.L();
    double i = 0;
    for (auto _ : st) {
        lua_getglobal(L, "Game");
        lua_getfield(L, -1, "Tick");
        lua_remove(L, -2);
        lua_pushnumber(L, ++i);
        if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
    }
}

void Layer_DottedNumber(benchmark::State& st) {
    lua::State& s = Shared().state;
    double i = 0;
    for (auto _ : st) benchmark::DoNotOptimize(s.Call("Game.Tick", ++i));
}

void Raw_GlobalStringNumber(benchmark::State& st) {
    lua_State* L = Shared().state.L();
    const std::string name = "MainScene";
    double i = 0;
    for (auto _ : st) {
        lua_getglobal(L, "Named");
        lua_pushlstring(L, name.data(), name.size());
        lua_pushnumber(L, ++i);
        if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    }
}

void Layer_GlobalStringNumber(benchmark::State& st) {
    lua::State& s = Shared().state;
    const std::string name = "MainScene";
    double i = 0;
    for (auto _ : st) benchmark::DoNotOptimize(s.Call("Named", name, ++i));
}

// Alternates blocks of `raw` and `layer` calls (in turn first, so neither
// side always runs warm); counters give ns per call.
template <class Raw, class Layer>
void Paired(benchmark::State& st, Raw raw, Layer layer) {
    using Clock = std::chrono::steady_clock;
    constexpr int kBlock = 256;
    double rawNs = 0, layerNs = 0;
    bool rawFirst = true;
    for (auto _ : st) {
        for (int side = 0; side < 2; ++side) {
            const bool isRaw = (side == 0) == rawFirst;
            const auto t0 = Clock::now();
            if (isRaw)
                for (int i = 0; i < kBlock; ++i) raw();
            else
                for (int i = 0; i < kBlock; ++i) layer();
            const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
            (isRaw ? rawNs : layerNs) += ns;
        }
        rawFirst = !rawFirst;
    }
    const double calls = static_cast<double>(st.iterations()) * kBlock;
    st.counters["raw_ns"] = rawNs / calls;
    st.counters["layer_ns"] = layerNs / calls;
    st.counters["ratio"] = rawNs > 0 ? layerNs / rawNs : 0;
}

void Pair_GlobalNumber(benchmark::State& st) {
    lua::State& s = Shared().state;
    lua_State* L = s.L();
    double i = 0;
    Paired(
        st,
        [&] {
            lua_getglobal(L, "Tick");
            lua_pushnumber(L, ++i);
            if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
        },
        [&] { benchmark::DoNotOptimize(s.Call("Tick", ++i)); });
}

void Pair_DottedNumber(benchmark::State& st) {
    lua::State& s = Shared().state;
    lua_State* L = s.L();
    double i = 0;
    Paired(
        st,
        [&] {
            lua_getglobal(L, "Game");
            lua_getfield(L, -1, "Tick");
            lua_remove(L, -2);
            lua_pushnumber(L, ++i);
            if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
        },
        [&] { benchmark::DoNotOptimize(s.Call("Game.Tick", ++i)); });
}

void Pair_GlobalStringNumber(benchmark::State& st) {
    lua::State& s = Shared().state;
    lua_State* L = s.L();
    const std::string name = "MainScene";
    double i = 0;
    Paired(
        st,
        [&] {
            lua_getglobal(L, "Named");
            lua_pushlstring(L, name.data(), name.size());
            lua_pushnumber(L, ++i);
            if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
        },
        [&] { benchmark::DoNotOptimize(s.Call("Named", name, ++i)); });
}

BENCHMARK(Pair_GlobalNumber);
BENCHMARK(Pair_DottedNumber);
BENCHMARK(Pair_GlobalStringNumber);
BENCHMARK(Raw_GlobalNumber);
BENCHMARK(Layer_GlobalNumber);
BENCHMARK(Raw_DottedNumber);
BENCHMARK(Layer_DottedNumber);
BENCHMARK(Raw_GlobalStringNumber);
BENCHMARK(Layer_GlobalStringNumber);

// Console output plus, at the end, layer time / raw time per case.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.benchmark_name();
            times_[name] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, t] : times_) {
            if (name.rfind("Layer_", 0) != 0) continue;
            const std::string twin = "Raw_" + name.substr(6);
            auto it = times_.find(twin);
            if (it == times_.end() || it->second <= 0) continue;
            std::printf("ratio %-24s layer/raw = %.3f\n", name.substr(6).c_str(), t / it->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
