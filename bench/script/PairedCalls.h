#pragma once
// Two ways of making the same call, timed against each other in one
// benchmark: blocks of `raw` and `other` calls alternate (each side first
// in turn), so load on the machine hits both alike. Counters: raw_ns,
// <otherName>_ns per call, and ratio = other / raw, the figure to quote.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <lua.hpp>

template <class Raw, class Other>
void RunPairedCalls(benchmark::State& st, Raw raw, Other other, const std::string& otherName) {
    using Clock = std::chrono::steady_clock;
    constexpr int kBlock = 256;
    double i = 0, rawNs = 0, otherNs = 0;
    bool rawFirst = true;
    for (auto _ : st) {
        for (int side = 0; side < 2; ++side) {
            const bool isRaw = (side == 0) == rawFirst;
            const auto t0 = Clock::now();
            if (isRaw)
                for (int k = 0; k < kBlock; ++k) raw(++i);
            else
                for (int k = 0; k < kBlock; ++k) other(++i);
            (isRaw ? rawNs : otherNs) += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        }
        rawFirst = !rawFirst;
    }
    const double calls = static_cast<double>(st.iterations()) * kBlock;
    st.counters["raw_ns"] = rawNs / calls;
    st.counters[otherName + "_ns"] = otherNs / calls;
    st.counters["ratio"] = rawNs > 0 ? otherNs / rawNs : 0;
}

// The raw side every comparison is made against: the bare C API calling the
// scripts' globals Tick(n) and Named(name, n).
inline void RawCallTick(lua_State* L, double n) {
    lua_getglobal(L, "Tick");
    lua_pushnumber(L, n);
    if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
}
inline void RawCallNamed(lua_State* L, double n) {
    lua_getglobal(L, "Named");
    lua_pushlstring(L, "MainScene", 9);
    lua_pushnumber(L, n);
    if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
}
