// A host-to-Lua call by global name through the Lua host (LuaHost::CallByName,
// the path every host caller takes, and a named ScriptFunction constant,
// which packs its values first) against the bare C API (lua_getglobal + lua_pcall) on the
// same state, in the same run.
//
// Pair/* times both sides in alternating blocks (PairedCalls.h); its
// counter "ratio" (host / raw) is the figure to quote.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "PairedCalls.h"
#include "host/script/LuaHost.h"
#include "host/script/ScriptFunction.h"
#include "host/script/lua/Lua.h"

namespace {

struct Host {
    Host() {
        engine::SetLogSink([](engine::LogLevel, std::string_view) {});
        LuaHost::Create();
        LuaHost::Instance()->GetState()->DoString(
            "counter = 0 function Tick(n) counter = counter + n end "
            "function Named(name, n) if name then counter = counter + n end end "
            "UILuaBridgeInvoke = Tick",
            "=bench");
    }
    engine::Engine engine{std::make_shared<engine::ManualClock>()};
};

Host& Shared() {
    static Host host;
    return host;
}

struct GlobalNumber {
    static void Raw(lua_State* L, double n) { RawCallTick(L, n); }
    static void Host(double n) { LuaHost::CallByName("Tick", {n}); }
};

struct GlobalStringNumber {
    static void Raw(lua_State* L, double n) { RawCallNamed(L, n); }
    static void Host(double n) { LuaHost::CallByName("Named", {"MainScene", n}); }
};

// A named constant packs its values into a list first.
const ScriptFunction kTick{"Tick", "a number", "the benchmark's calls"};
struct ConstantCall {
    static void Raw(lua_State* L, double n) { RawCallTick(L, n); }
    static void Host(double n) { kTick(n); }
};

// The same name, each call from another copy of its text (as names built
// at run time arrive): the cache must find it by its content.
struct ManyCopiesOfTheName {
    static const std::string& Next() {
        static std::vector<std::string> copies = [] {
            std::vector<std::string> v;
            for (int i = 0; i < 64; ++i) v.push_back(std::string("UILuaBridge") + "Invoke");
            return v;
        }();
        static size_t at = 0;
        return copies[at++ & 63];
    }
    static void Raw(lua_State* L, double n) {
        lua_getglobal(L, Next().c_str());
        lua_pushnumber(L, n);
        if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
    }
    static void Host(double n) { LuaHost::CallByName(Next(), {n}); }
};

template <class Case>
void Paired(benchmark::State& st) {
    Shared();
    lua_State* L = LuaHost::Instance()->L();
    RunPairedCalls(st, [L](double n) { Case::Raw(L, n); }, [](double n) { Case::Host(n); }, "host");
}

BENCHMARK(Paired<GlobalNumber>)->Name("Pair/CallByName/GlobalNumber");
BENCHMARK(Paired<GlobalStringNumber>)->Name("Pair/CallByName/GlobalStringNumber");
BENCHMARK(Paired<ManyCopiesOfTheName>)->Name("Pair/CallByName/ManyCopiesOfTheName");
BENCHMARK(Paired<ConstantCall>)->Name("Pair/ScriptFunction/GlobalNumber");

}  // namespace

BENCHMARK_MAIN();
