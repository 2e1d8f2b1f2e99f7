// A host-to-Lua call by global name through the Lua host (LuaHost::CallByName,
// the path every host caller takes, and LuaBridge::Invoke, which packs its
// values first) against the bare C API (lua_getglobal + lua_pcall) on the
// same state, in the same run.
//
// Pair/* alternates blocks of raw and host calls inside one benchmark (each
// side first in turn) and reports both per-call times and host/raw as the
// counter "ratio": load on the machine hits both sides alike, so that ratio
// is the figure to quote.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "host/script/LuaBridge.h"
#include "host/script/LuaHost.h"
#include "host/script/lua/Lua.h"

namespace {

struct Host {
    Host() {
        engine::SetLogSink([](engine::LogLevel, std::string_view) {});
        LuaHost::Create();
        LuaHost::Instance()->GetState()->DoString(
            "counter = 0 function Tick(n) counter = counter + n end "
            "function Named(name, n) if name then counter = counter + n end end",
            "=bench");
    }
    engine::Engine engine{std::make_shared<engine::ManualClock>()};
};

Host& Shared() {
    static Host host;
    return host;
}

struct GlobalNumber {
    static void Raw(lua_State* L, double n) {
        lua_getglobal(L, "Tick");
        lua_pushnumber(L, n);
        if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
    }
    static void Host(double n) { LuaHost::CallByName("Tick", {n}); }
};

struct GlobalStringNumber {
    static void Raw(lua_State* L, double n) {
        lua_getglobal(L, "Named");
        lua_pushlstring(L, "MainScene", 9);
        lua_pushnumber(L, n);
        if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    }
    static void Host(double n) { LuaHost::CallByName("Named", {"MainScene", n}); }
};

// The bridge's static Invoke packs its values into a list first.
struct BridgeInvoke {
    static void Raw(lua_State* L, double n) { GlobalNumber::Raw(L, n); }
    static void Host(double n) { LuaBridge::Invoke("Tick", n); }
};

template <class Case>
void Paired(benchmark::State& st) {
    using Clock = std::chrono::steady_clock;
    constexpr int kBlock = 256;
    Shared();
    lua_State* L = LuaHost::Instance()->L();
    double i = 0, rawNs = 0, hostNs = 0;
    bool rawFirst = true;
    for (auto _ : st) {
        for (int side = 0; side < 2; ++side) {
            const bool isRaw = (side == 0) == rawFirst;
            const auto t0 = Clock::now();
            if (isRaw)
                for (int k = 0; k < kBlock; ++k) Case::Raw(L, ++i);
            else
                for (int k = 0; k < kBlock; ++k) Case::Host(++i);
            (isRaw ? rawNs : hostNs) += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        }
        rawFirst = !rawFirst;
    }
    const double calls = static_cast<double>(st.iterations()) * kBlock;
    st.counters["raw_ns"] = rawNs / calls;
    st.counters["host_ns"] = hostNs / calls;
    st.counters["ratio"] = rawNs > 0 ? hostNs / rawNs : 0;
}

BENCHMARK(Paired<GlobalNumber>)->Name("Pair/CallByName/GlobalNumber");
BENCHMARK(Paired<GlobalStringNumber>)->Name("Pair/CallByName/GlobalStringNumber");
BENCHMARK(Paired<BridgeInvoke>)->Name("Pair/LuaBridgeInvoke/GlobalNumber");

}  // namespace

BENCHMARK_MAIN();
