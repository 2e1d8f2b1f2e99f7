#include "host/script/LuaHost.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "LuaHostFixture.h"
#include "TempDir.h"
#include "host/script/LuaBridge.h"

namespace {

using velto_test::LuaHostFixture;
using velto_test::Scripts;
using velto_test::TempDir;
using namespace std::string_literals;

const Scripts kGame = {
    {"Lua/GameLogic/Main.lua",
     "local Util = require('GameLogic.Util')\n"
     "started = 0\n"
     "function Main() started = started + 1; from = Util.where end\n"},
    {"Lua/GameLogic/Util.lua", "return { where = 'container' }"},
};

struct LuaHostTest : ::testing::Test, LuaHostFixture {
    LuaHostTest() : LuaHostFixture(kGame) {}
    void WriteLoose(const std::string& rel, const std::string& text) {
        TempDir::Write(VeltoEngine::LuaConst::luaResDir() + "/" + rel, text);
    }
};

TEST_F(LuaHostTest, StartRunsTheMainScriptAndMainOnce) {
    ASSERT_TRUE(host().StartScripts());
    EXPECT_TRUE(host().Started());
    EXPECT_EQ(Eval<int>("started"), 1);
    EXPECT_EQ(Eval<std::string>("from"), "container");
    EXPECT_TRUE(host().StartScripts());
    EXPECT_EQ(Eval<int>("started"), 1);
}

// The writable "Lua/" folder goes first, but only when loose scripts are
// allowed: no manifest digest covers it.
TEST_F(LuaHostTest, LooseScriptsOverrideTheContainerOnlyWhenAllowed) {
    WriteLoose("GameLogic/Util.lua", "return { where = 'loose' }");
    LuaHost::SetLooseScriptsAllowed(false);
    if (!LuaHost::LooseScriptsAllowed()) {  // a release build
        EXPECT_EQ(Eval<std::string>("require('GameLogic.Util').where"), "container");
        Lua("package.loaded['GameLogic.Util'] = nil");
    }
    LuaHost::SetLooseScriptsAllowed(true);
    EXPECT_EQ(Eval<std::string>("require('GameLogic.Util').where"), "loose");
    // Names and paths reach the same script; the ".lua" may be left out.
    EXPECT_EQ(host().ReadScript("GameLogic/Util.lua"), host().ReadScript("GameLogic.Util"));
}

TEST_F(LuaHostTest, ScriptNamesThatLeaveTheScriptRootsAreRefused) {
    LuaHost::SetLooseScriptsAllowed(true);
    TempDir::Write(storage.DataFile("secret.lua"), "return 'secret'");
    for (const char* name : {"/etc/passwd", "../secret", "../../secret.lua", "GameLogic/../../secret"}) {
        EXPECT_FALSE(host().ReadScript(name).has_value()) << name;
    }
    EXPECT_FALSE(host().DoFile("../../secret.lua"));
}

// A module that is not in the verified content is not looked for in the
// working folder or the system's Lua folders either.
TEST_F(LuaHostTest, RequireSearchesNoFileSystemPaths) {
    EXPECT_EQ(Eval<std::string>("package.path"), "");
    EXPECT_EQ(Eval<std::string>("package.cpath"), "");
    EXPECT_EQ(Eval<bool>("not pcall(require, 'NoSuchModule')"), true);
}

TEST_F(LuaHostTest, CallByNameOfAMissingFunctionIsLoggedAndIgnored) {
    // Before the main script has run, a missing function is only noted.
    LuaHost::CallByName("NoSuchFunction");
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "NoSuchFunction"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "NoSuchFunction not found"));
    ASSERT_TRUE(host().StartScripts());
    log.Clear();
    LuaHost::CallByName("NoSuchFunction", {1, "two"});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "NoSuchFunction not found"));
    Lua("function Echo(a, b, c, d) echoed = tostring(a) .. '|' .. b .. '|' .. tostring(c) .. '|' .. tostring(d) end");
    LuaHost::CallByName("Echo", {7, "x", true, nullptr});
    EXPECT_EQ(Eval<std::string>("echoed"), "7|x|true|nil");
    // A name given as an empty view (no text at all) is missing too.
    log.Clear();
    LuaHost::CallByName(std::string_view());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "not found"));
}

// Text arrives with its length (NUL bytes included), whether the list
// borrows it or keeps it; a copied or moved list passes the same values.
TEST_F(LuaHostTest, CallByNamePassesEachKindOfValue) {
    Lua("function Echo(...) local t = {} for i = 1, select('#', ...) do local v = select(i, ...) "
        "t[i] = type(v) == 'string' and ('[' .. #v .. ']' .. v) or tostring(v) end echoed = table.concat(t, '|') end");
    const std::string borrowed = "borrowed";
    const std::string expected = "[4]kept|[8]borrowed|[3]a\0b|2.5|-3|false|nil"s;
    std::vector<ScriptArg> args = {std::string("kept"), borrowed, std::string_view("a\0b", 3), 2.5f, -3, false,
                                   nullptr};
    LuaHost::CallByName("Echo", args);
    EXPECT_EQ(Eval<std::string>("echoed"), expected);
    std::vector<ScriptArg> moved = std::move(args);
    args = moved;
    moved.clear();
    LuaHost::CallByName("Echo", args);
    EXPECT_EQ(Eval<std::string>("echoed"), expected);
    // A component goes as itself; once destroyed, as nil.
    engine::GameObject* panel = world.CreateObject("panel");
    auto* bridge = panel->AddComponent<LuaBridge>();
    const std::vector<ScriptArg> objects = {bridge, panel};
    LuaHost::CallByName("Echo", objects);
    EXPECT_EQ(Eval<bool>("echoed:find('nil') == nil"), true) << Eval<std::string>("echoed");
    world.DestroyImmediate(panel);
    LuaHost::CallByName("Echo", objects);
    EXPECT_EQ(Eval<std::string>("echoed"), "nil|nil");
}

TEST_F(LuaHostTest, ErrorsInLuaAreLoggedWithTracebackAndTheHostGoesOn) {
    Lua("function Fails() local t = nil; return t.x end");
    log.Clear();
    LuaHost::CallByName("Fails");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "stack traceback"));
    EXPECT_TRUE(log.Contains("attempt to index"));
    // A host error inside a host operation reaches Lua as a Lua error.
    EXPECT_EQ(Eval<bool>("not pcall(function() GameObject.Create('x', nil):AddComponent('NoSuchType') end)"), true);
    EXPECT_EQ(Eval<bool>("select(2, pcall(function() GameObject.Create('x', nil):AddComponent('NoSuchType') end))"
                         ":find('NoSuchType') ~= nil"),
              true);
}

// Calls of a name the host has called before take the short way; what they
// meet must be handled as on the first call.
TEST_F(LuaHostTest, RepeatedCallsByNameKeepEveryOutcome) {
    ASSERT_TRUE(host().StartScripts());
    Lua("calls = 0 function Fn(fail, close) calls = calls + 1 "
        "if close then LuaHost.Instance:Close() end if fail then error('failed ' .. calls) end end");
    auto errorLines = [&](std::string_view needle) {
        int n = 0;
        for (const auto& line : log.Lines())
            n += line.level == engine::LogLevel::Error && line.text.find(needle) != std::string::npos;
        return n;
    };
    for (int i = 0; i < 3; ++i) LuaHost::CallByName("Fn", {false});
    log.Clear();
    for (int i = 0; i < 2; ++i) LuaHost::CallByName("Fn", {true});
    EXPECT_EQ(errorLines("stack traceback"), 2);
    EXPECT_TRUE(log.Contains("Lua error in Fn: test:1: failed 5"));
    // Gone after being called: logged as missing once a call, nothing run.
    Lua("saved = Fn Fn = nil");
    log.Clear();
    LuaHost::CallByName("Fn", {false});
    LuaHost::CallByName("Fn", {false});
    EXPECT_EQ(errorLines("Lua function Fn not found"), 2);
    EXPECT_EQ(errorLines("traceback"), 0);
    // Now a callable table: called as it is.
    Lua("Fn = setmetatable({}, { __call = function(_, fail) saved(fail) end })");
    LuaHost::CallByName("Fn", {false});
    LuaHost::CallByName("Fn", {false});
    EXPECT_EQ(Eval<int>("calls"), 7);
    // Closing from inside such a call waits for it to return.
    Lua("Fn = saved");
    LuaHost::CallByName("Fn", {false, true});
    EXPECT_FALSE(host().IsOpen());
    LuaHost::CallByName("Fn", {false});  // logged, no state
}

// Settings values go as the settings glue gives them to scripts: plain
// kinds as themselves, vectors, colours and rectangles as tables.
TEST_F(LuaHostTest, SettingsValuesReachLuaAsTheSettingsGlueGivesThem) {
    Lua("function OnSettingChange(k, v) changed = k .. '=' .. (type(v) == 'table' and "
        "(v.x .. ',' .. v.y .. ',' .. v.z) or tostring(v)) end");
    const VeltoEngine::Value none, half(0.5f), big(int64_t{1234567890123}), on(true), text(std::string("a\0b", 3)),
        spot(glm::vec3(1, 2, 3));
    const std::pair<const VeltoEngine::Value*, std::string> cases[] = {
        {&none, "k=nil"}, {&half, "k=0.5"}, {&big, "k=1234567890123"}, {&on, "k=true"}, {&text, "k=a\0b"s},
        {&spot, "k=1,2,3"}};
    for (const auto& [value, expected] : cases) {
        LuaHost::CallByName("OnSettingChange", {"k", *value});
        EXPECT_EQ(Eval<std::string>("changed"), expected);
    }
    // A colour as its components by name.
    const VeltoEngine::Value colour(VeltoEngine::Color{0.25f, 0.5f, 0.75f, 1.0f});
    Lua("function OnSettingChange(k, v) changed = v.r .. ',' .. v.a end");
    LuaHost::CallByName("OnSettingChange", {"k", colour});
    EXPECT_EQ(Eval<std::string>("changed"), "0.25,1");
}

TEST_F(LuaHostTest, FrameTasksAndTheFrameLoopRunAfterStart) {
    ASSERT_TRUE(host().StartScripts());
    Lua("steps = {} "
        "StartCoroutine(function() steps[#steps+1] = 'a'; WaitForFrames(2); steps[#steps+1] = 'b'; "
        "WaitForSeconds(0.5); steps[#steps+1] = 'c' end) "
        "frames = 0 g_FrameLoop:AddUpdate(function(dt) frames = frames + 1 end)");
    Step(0.1, 2);
    EXPECT_EQ(Eval<std::string>("table.concat(steps)"), "ab");
    Step(0.1, 5);
    EXPECT_EQ(Eval<std::string>("table.concat(steps)"), "abc");
    EXPECT_EQ(Eval<int>("frames"), 7);
    // An error inside a coroutine ends it, with its traceback in the log.
    log.Clear();
    Lua("StartCoroutine(function() WaitForFrames(1); error('inside') end)");
    Step(0.1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "inside"));
}

// Lua cannot close the state under itself: the close waits for the call
// to return; references held by host objects then do nothing.
TEST_F(LuaHostTest, CloseFromLuaIsDeferredAndLeftReferencesAreHarmless) {
    auto* bridge = world.CreateObject("panel")->AddComponent<LuaBridge>();
    Lua("hits = 0 function Hit() hits = hits + 1 end");
    lua::Function hit = *state().GetGlobal<lua::Function>("Hit");
    bridge->DelayCall(0.1f, [hit] { hit(); });
    Lua("LuaHost.Instance:Close() after = 'still running'");
    EXPECT_FALSE(host().IsOpen());
    Step(0.2, 2);  // the delayed call runs into a closed state
    EXPECT_EQ(bridge->DelayCallCount(), 0u);
    LuaHost::CallByName("Hit");  // logged, no state
    EXPECT_FALSE(hit());
}

struct LuaHostStartTest : ::testing::TestWithParam<std::pair<const char*, Scripts>> {};

TEST_P(LuaHostStartTest, AFailingStartIsReportedWithTheScriptName) {
    LuaHostFixture f(GetParam().second);
    EXPECT_FALSE(f.host().StartScripts());
    EXPECT_FALSE(f.host().Started());
    EXPECT_NE(f.host().StartError().find("GameLogic/Main.lua"), std::string::npos) << f.host().StartError();
    EXPECT_TRUE(f.log.Contains(engine::LogLevel::Error, "Main")) << GetParam().first;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LuaHostStartTest,
    ::testing::Values(std::pair<const char*, Scripts>{"no main script", {}},
                      std::pair<const char*, Scripts>{"syntax error", {{"Lua/GameLogic/Main.lua", "function Main("}}},
                      std::pair<const char*, Scripts>{"error at load", {{"Lua/GameLogic/Main.lua", "error('at load')"}}},
                      std::pair<const char*, Scripts>{"no Main", {{"Lua/GameLogic/Main.lua", "x = 1"}}},
                      std::pair<const char*, Scripts>{"Main fails",
                                                      {{"Lua/GameLogic/Main.lua", "function Main() error('in main') end"}}}));

}  // namespace
