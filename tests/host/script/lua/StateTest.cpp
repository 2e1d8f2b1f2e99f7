// The state owner and its gateway: calls by global name, error containment
// with traceback, the script-loader hook and its order, deferred close.
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "LuaTestUtil.h"
#include "TempDir.h"

namespace {

using StateTest = velto_test::LuaFixture;

TEST_F(StateTest, CallsGlobalFunctionsByPlainAndDottedName) {
    // The cases differ in how the name resolves: a plain global, a function two tables deep, a
    // method that Panel gets through `__index`, and a table that is called through `__call`.
    Run(R"(
        got = {}
        function Main() got.main = true end
        function Add(a, b) return a + b end
        Game = { Score = { Add = function(n, s) got.score = n .. s end } }
        Base = { OnClick = function(self, x) got.click = x end }
        Panel = setmetatable({}, { __index = Base })   -- inherits OnClick
        Callable = setmetatable({}, { __call = function(_, v) got.called = v end })
    )");
    EXPECT_TRUE(state.Call("Main"));
    EXPECT_EQ(state.CallResult<int>("Add", 2, 40), 42);
    EXPECT_TRUE(state.Call("Game.Score.Add", 7, std::string("pts")));
    // The nullptr arrives as nil in `self`, because a dotted call passes no receiver of its own; 5
    // therefore lands in `x`.
    EXPECT_TRUE(state.Call("Panel.OnClick", nullptr, 5));
    // Lua passes the table itself as the first argument of `__call`, so "v" is the second
    // parameter.
    EXPECT_TRUE(state.Call("Callable", "v"));
    EXPECT_TRUE(Eval<bool>("got.main and got.score == '7pts' and got.click == 5 and got.called == 'v'"));
    // The same names again (now cached) still see redefinitions.
    Run("function Add(a, b) return a * b end");
    // 6 * 7 gives 42, while the function first stored under this name would give 6 + 7 = 13. A
    // cached name must therefore not pin the old function.
    EXPECT_EQ(state.CallResult<int>("Add", 6, 7), 42);
    ExpectBalanced();
}

// Host code often calls with names held in a reused buffer: the same
// address and length with other text must reach the other function.
TEST_F(StateTest, NamesInAReusedBufferReachTheirOwnFunctions) {
    std::vector<std::string> names;
    // For each length the base name is paired with copies that differ in one byte at the start,
    // the middle or the end. Length 3 gives "Fn_" against "Zn_", "FZ_" and "FnZ", so a comparison
    // that skips some bytes calls the wrong function. At length 1 the three positions coincide;
    // the repeated names just define the same function again.
    for (size_t len : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24}) {
        const std::string base = std::string("Fn_abcdefghijklmnopqrstuvwxyz").substr(0, len);
        for (size_t at : {size_t(0), len / 2, len - 1}) {
            std::string other = base;
            other[at] = other[at] == 'Z' ? 'Y' : 'Z';
            names.push_back(base);
            names.push_back(other);
        }
    }
    for (const std::string& n : names) Run("_G['" + n + "'] = function() last = '" + n + "' end");
    // Larger than the longest name, 24 characters. No terminator is written, so the string_view
    // length alone marks where a name ends and older bytes may follow it.
    char buffer[32];
    // The first round meets the names for the first time, the second finds names that have been
    // called before.
    for (int round = 0; round < 2; ++round)
        for (const std::string& n : names) {
            n.copy(buffer, n.size());
            ASSERT_TRUE(state.Call(std::string_view(buffer, n.size())));
            EXPECT_EQ(Eval<std::string>("last"), n);
        }
    ExpectBalanced();
}

TEST_F(StateTest, ANameIsCachedByItsTextWhateverCopyCallsIt) {
    Run("function Tick() ticks = (ticks or 0) + 1 end");
    const std::string first = "Tick";
    ASSERT_TRUE(state.Call(first));
    // Another copy of the text, at another address: found, not interned again.
    const std::string second = std::string("Ti") + "ck";
    // Guards the premise: with equal addresses the test could pass on a pointer comparison alone.
    ASSERT_NE(first.data(), second.data());
    const lua::CachedName* cached = state.core()->FindName(second);
    ASSERT_NE(cached, nullptr);
    // LUA_NOREF is the value that refers to nothing, so the first call must have left a real
    // reference in the entry.
    EXPECT_NE(cached->plain, LUA_NOREF);
    ASSERT_TRUE(state.Call(second));
    // The same pointer as before shows that the second call neither replaced nor moved the entry.
    EXPECT_EQ(state.core()->FindName(first), cached);
    EXPECT_EQ(Eval<int>("ticks"), 2);
    // Text that differs is not that name.
    EXPECT_EQ(state.core()->FindName("Tock"), nullptr);
    // A prefix of a cached name is a different name, so the length has to count as well as the
    // bytes.
    EXPECT_EQ(state.core()->FindName("Tic"), nullptr);
    ExpectBalanced();
}

TEST_F(StateTest, MissingFunctionIsLoggedAndNothingElseHappens) {
    // `Game.value` is a number, so `Game.value.x` would index a number, which plain Lua treats as
    // an error. The gateway is expected to report it as a function not found.
    Run("Game = { value = 3 }; notfn = 12; function Probe() probed = true end");
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"Nope", "Lua function Nope not found"},
        {"Game.Nope", "Lua function Game.Nope not found"},
        {"Nope.Deeper.Still", "Lua function Nope.Deeper.Still not found"},
        {"Game.value.x", "Lua function Game.value.x not found"},
        {"notfn", "Lua global notfn is not a function (a number value)"},
        {"Game.value", "Lua global Game.value is not a function (a number value)"},
    };
    // The second round repeats the failing names, so a failed lookup must not leave anything
    // behind that changes the next answer.
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Without this, a message from an earlier case or round could satisfy the checks
            // below.
            log.Clear();
            EXPECT_FALSE(state.Call(c.name, 1, "two"));
            EXPECT_FALSE(state.CallResult<int>(c.name).has_value());
            EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.message)) << LastLog();
            // The lookup failed before any Lua function was entered, so there is no call stack
            // worth printing.
            EXPECT_FALSE(log.Contains("traceback"));
            ExpectBalanced();
        }
    EXPECT_TRUE(state.Call("Probe"));
    // A strict global table that raises on unknown names is contained too.
    Run("setmetatable(_G, { __index = function(_, k) error('undeclared ' .. k, 2) end })");
    log.Clear();
    EXPECT_FALSE(state.Call("Undeclared"));
    EXPECT_TRUE(log.Contains("undeclared Undeclared"));
    // Probe is present in the global table, so `__index` is not consulted and the strict table
    // does not affect it.
    EXPECT_TRUE(state.Call("Probe"));
    ExpectBalanced();
}

TEST_F(StateTest, LuaErrorIsLoggedWithItsTraceback) {
    Run(R"(
        local function inner() error("boom in inner") end
        function Outer() inner() end
        function Thrower() error(setmetatable({}, { __tostring = function() return "custom error object" end })) end
        function Plain() error({}) end
        function CallsNil() missingHelper() end
    )");
    EXPECT_FALSE(state.Call("Outer"));
    const std::string msg = LastLog();
    EXPECT_NE(msg.find("Lua error in Outer: test:2: boom in inner"), std::string::npos) << msg;
    EXPECT_NE(msg.find("stack traceback:"), std::string::npos) << msg;
    EXPECT_NE(msg.find("inner"), std::string::npos) << msg;
    EXPECT_NE(msg.find("Outer"), std::string::npos) << msg;

    // The error value is a table with `__tostring`, so its text must come from that metamethod.
    // Plain raises a table without one and gets a fixed description instead.
    EXPECT_FALSE(state.Call("Thrower"));
    EXPECT_NE(LastLog().find("custom error object"), std::string::npos) << LastLog();
    EXPECT_FALSE(state.Call("Plain"));
    EXPECT_NE(LastLog().find("(error object is a table value)"), std::string::npos) << LastLog();
    // An error about calling nil inside the function is that function's error.
    EXPECT_FALSE(state.Call("CallsNil"));
    EXPECT_NE(LastLog().find("Lua error in CallsNil"), std::string::npos) << LastLog();
    EXPECT_NE(LastLog().find("missingHelper"), std::string::npos) << LastLog();
    ExpectBalanced();
}

TEST_F(StateTest, ErrorInsideNestedCallIsContainedAtEachLevel) {
    // Lua -> host -> Lua (fails) -> back in host -> back in Lua, which goes on.
    lua::Class<lua::State>(L, "Host").Static("CallBack", [this](std::string name) { return state.Call(name); });
    // CallBack returns the bool of `state.Call`, so Lua sees false for the failure. Comparing with
    // `== false` matters: a nil result would give "?" and fail the test.
    Run(R"(
        function Fails() error("inner failure") end
        function Outer()
            local ok = Host.CallBack("Fails")
            after = ok == false and "went on" or "?"
        end
    )");
    EXPECT_TRUE(state.Call("Outer"));
    EXPECT_EQ(Eval<std::string>("after"), "went on");
    EXPECT_TRUE(log.Contains("inner failure"));
    ExpectBalanced();
}

TEST_F(StateTest, HostCallsFromACoroutineRunOnIt) {
    lua::Class<lua::State>(L, "Host")
        .Static("CallBack", [this](std::string name, int v) { return state.CallResult<int>(name, v).value_or(-1); });
    // The first resume passes 5, Twice gives 10 and the coroutine yields it. The second passes 8
    // as the result of the yield and returns 16. A failed nested call would show up as -1.
    Run(R"(
        function Twice(v) return v * 2 end
        co = coroutine.create(function(a)
            local r = Host.CallBack("Twice", a)
            local b = coroutine.yield(r)
            return Host.CallBack("Twice", b)
        end)
        _, first = coroutine.resume(co, 5)
        _, second = coroutine.resume(co, 8)
    )");
    EXPECT_EQ(Eval<int>("first"), 10);
    EXPECT_EQ(Eval<int>("second"), 16);
    ExpectBalanced();
}

TEST_F(StateTest, LoaderSitsAfterPreloadAndBeforeTheFileSystem) {
    velto_test::TempDir dir;
    std::ofstream(dir.path() / "fromdisk.lua") << "return 'disk'";
    std::ofstream(dir.path() / "both.lua") << "return 'disk'";
    // Replaces the search path, so Lua files are looked up in the temporary directory alone.
    Run("package.path = '" + (dir.path() / "?.lua").string() + "'");
    std::vector<std::string> asked;
    state.SetScriptLoader([&](std::string_view name) -> std::optional<std::string> {
        asked.emplace_back(name);
        // The loader would also answer for "pre", so a wrong order would show both in the result
        // and in `asked`.
        if (name == "both" || name == "pre" || name == "GameLogic.Util") return "return 'host " + std::string(name) + "'";
        return std::nullopt;
    });
    Run("package.preload.pre = function() return 'preload' end");
    EXPECT_EQ(Eval<std::string>("require('pre')"), "preload");
    EXPECT_EQ(Eval<std::string>("require('both')"), "host both");
    EXPECT_EQ(Eval<std::string>("require('fromdisk')"), "disk");
    EXPECT_EQ(Eval<std::string>("require('GameLogic.Util')"), "host GameLogic.Util");
    // "pre" is missing because preload answered first, while "fromdisk" is there because the
    // loader was asked and declined before the disk was searched. Module names arrive with their
    // dots unchanged.
    EXPECT_EQ((std::vector<std::string>{"both", "fromdisk", "GameLogic.Util"}), asked);
    // Nowhere: require's message names our source among the others.
    const std::string err = RunError("require('absent')");
    EXPECT_NE(err.find("no host script 'absent'"), std::string::npos) << err;
    ExpectBalanced();
}

TEST_F(StateTest, LoaderFailuresAreCleanErrors) {
    state.SetScriptLoader([](std::string_view name) -> std::optional<std::string> {
        // The names fail at different stages: the loader throws, the text does not compile, or the
        // chunk raises once it runs. `main.lua` sets `ran` on its first line and fails on its
        // third.
        if (name == "throws") throw std::runtime_error("container is corrupt");
        if (name == "broken") return std::string("return {");
        if (name == "raises") return std::string("error('raised while loading')");
        if (name == "main.lua") return std::string("ran = true\nlocal x = nil\nx.field = 1");
        return std::nullopt;
    });
    EXPECT_NE(RunError("require('throws')").find("container is corrupt"), std::string::npos) << LastLog();
    EXPECT_NE(RunError("require('broken')").find("error loading module 'broken'"), std::string::npos) << LastLog();
    EXPECT_NE(RunError("require('raises')").find("raised while loading"), std::string::npos) << LastLog();

    log.Clear();
    EXPECT_FALSE(state.RunScript("main.lua"));
    // The effects of the lines before the error stay; a failed script is not rolled back.
    EXPECT_TRUE(Eval<bool>("ran"));
    EXPECT_TRUE(log.Contains("Lua error in main.lua: main.lua:3:")) << LastLog();
    EXPECT_TRUE(log.Contains("stack traceback:"));
    EXPECT_FALSE(state.RunScript("absent.lua"));
    EXPECT_TRUE(log.Contains("Lua script absent.lua not found"));
    EXPECT_FALSE(state.RunScript("throws"));
    EXPECT_TRUE(log.Contains("container is corrupt"));
    EXPECT_FALSE(state.DoString("return {", "=broken chunk"));
    EXPECT_TRUE(log.Contains("does not compile"));
    ExpectBalanced();
}

TEST_F(StateTest, BytecodeCanBeRefused) {
    Run("compiled = string.dump(function() return 41 + 1 end)");
    const std::string bytecode = Eval<std::string>("compiled");
    // Hands out the same bytecode for whatever name is asked.
    state.SetScriptLoader([&](std::string_view) { return std::optional<std::string>(bytecode); });
    EXPECT_EQ(Eval<int>("require('pre')"), 42);
    state.SetAllowBytecode(false);
    // A new module name is needed: `require` keeps the result for 'pre' and would return it
    // without asking the loader again.
    EXPECT_NE(RunError("require('other')").find("error loading module"), std::string::npos);
    EXPECT_FALSE(state.DoString(bytecode));
}

TEST_F(StateTest, CloseFromInsideLuaWaitsForTheOutermostCall) {
    lua::Class<lua::State>(L, "Host").Static("Close", [this] { state.Close(); });
    bool afterClose = false;
    lua::Class<lua::State>(L, "Host").Static("Mark", [&] { afterClose = true; });
    Run("function Quit() Host.Close(); Host.Mark() end");
    // Mark runs after Close within the same Lua function, so the state has to stay usable until
    // Quit returns, and the call still counts as a success.
    EXPECT_TRUE(state.Call("Quit"));
    EXPECT_TRUE(afterClose);
    EXPECT_FALSE(state.IsOpen());
    // The fixture's `L` is a copy taken at construction and is not reset, so ExpectBalanced must
    // not be used after the close.
    EXPECT_EQ(state.L(), nullptr);
    // Everything afterwards is a harmless no-op.
    EXPECT_FALSE(state.Call("Quit"));
    EXPECT_FALSE(state.DoString("x = 1"));
    EXPECT_FALSE(state.RunScript("main.lua"));
    EXPECT_FALSE(state.GetGlobal<int>("x"));
    state.SetGlobal("x", 1);
    state.FullGc();
    EXPECT_EQ(state.MemoryBytes(), 0u);
    state.Close();
}

TEST_F(StateTest, GlobalsByDottedName) {
    // Neither `g_Settings` nor `audio` exists yet; setting a dotted name creates the tables on the
    // way.
    state.SetGlobal("g_Settings.audio.volume", 0.5);
    EXPECT_DOUBLE_EQ(Eval<double>("g_Settings.audio.volume"), 0.5);
    EXPECT_EQ(state.GetGlobal<double>("g_Settings.audio.volume"), 0.5);
    EXPECT_FALSE(state.GetGlobal<double>("g_Settings.video.volume"));
    Run("number = 3");
    // `number` holds 3, and an existing value that is not a table is not replaced by one. The
    // stack must be balanced after the throw too.
    EXPECT_THROW(state.SetGlobal("number.inner", 1), lua::Error);
    ExpectBalanced();
}

TEST_F(StateTest, StackStaysBalancedAcrossManyGatewayCalls) {
    Run("function Ok(a) return a end; function Bad() error('x') end");
    // Repetition turns a single slot left behind by any of these paths into a clear difference at
    // the end.
    for (int i = 0; i < 200; ++i) {
        state.Call("Ok", i, "s", true);
        state.Call("Bad");
        state.Call("Missing.Too");
        state.CallResult<std::string>("Ok", i);  // a number read as text
        // A string does not convert to bool, so the call itself succeeds but its result is refused
        // and logged.
        state.CallResult<bool>("Ok", "not a bool");
    }
    ExpectBalanced();
    EXPECT_TRUE(log.Contains("unexpected result"));
}

}  // namespace
