// The scripts' side of game traffic: a Lua script logs in and plays a
// mini-game round against the sample server, as the demo does.
#include "host/net/NetWorkManager_lua.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/EngineFixture.h"
#include "engine/http/HttpClient.h"
#include "host/net/NetWorkManager.h"
#include "host/script/LuaGlue.h"
#include "host/script/lua/LuaTestUtil.h"
#include "host/script/proto/ProtoCodec_lua.h"
#include "support/TestHttpServer.h"
#include "tools/gameserver/GameServer.h"

namespace {

struct NetWorkManagerLua : velto_test::LuaFixture {
    NetWorkManagerLua() {
        // The members are built before this body runs, so the servers and the engine fixture
        // already exist when the manager is created.
        EXPECT_TRUE(game.Start());
        net = NetWorkManager::Create();
        lua::glue::RegisterEngineTypes(L);  // the task handle DoPost answers
        BindNetWorkManager(L);
        VeltoEngine::BindProtoCodec(L);
        state.SetGlobal("g_NetWorkManager", net);
        state.SetGlobal("BASE", game.url());
    }
    ~NetWorkManagerLua() override {
        // A destructor's body runs before the members are destroyed, so the manager ends while the
        // engine fixture and both servers still exist.
        if (NetWorkManager::Instance()) net->Terminate();
    }
    // Steps the engine until the Lua condition is true. The requests cross real sockets, so the
    // limit is measured in wall-clock time, while the engine clock moves a sixtieth of a second
    // per turn. The condition is tested before the deadline, so one that already holds succeeds at
    // once.
    bool StepUntil(const std::string& luaCondition, double seconds = 5.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!Eval<bool>(luaCondition)) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::Http().WaitForActivity(5);
            fx.Step(1.0 / 60.0);
        }
        return true;
    }

    // The 50 starting coins are what the sums in the round test build on.
    tools::GameServer game{{.game = {.seed = 3, .startCoins = 50}}};
    velto_test::TestHttpServer echo;
    velto_test::EngineFixture fx;
    NetWorkManager* net = nullptr;
};

}  // namespace

TEST_F(NetWorkManagerLua, AScriptLogsInAndPlaysARound) {
    // The round is sent from inside the log-in reply, because it needs the token found there. The
    // variables done, player and round are globals so that the C++ side can read them, and done is
    // set last, once round has been decoded.
    Run(R"(
        done = false
        local function play(token)
            local req = ProtoCodec.Encode("game.RoundRequest",
                                          { token = token, kind = "GK_FINGER_GUESS", bet = 10, choice = 1 })
            g_NetWorkManager:LuaSend("game.RoundRequest", req, function(bytes)
                round = assert(ProtoCodec.Decode("game.RoundReply", assert(bytes)))
                done = true
            end, BASE .. "game/round")
        end
        local login = ProtoCodec.Encode("game.LoginRequest", { account = "lua", channel = "desktop" })
        g_NetWorkManager:LuaSend("game.LoginRequest", login, function(bytes)
            player = assert(ProtoCodec.Decode("game.LoginReply", assert(bytes))).player
            play(ProtoCodec.Decode("game.LoginReply", bytes).token)
        end, BASE .. "game/login")
    )");
    ASSERT_TRUE(StepUntil("done")) << LastLog();
    EXPECT_EQ(Eval<std::string>("round.code"), "RC_OK");
    EXPECT_EQ(Eval<int>("player.coins"), 50);
    const std::string result = Eval<std::string>("round.result");
    // The test accepts whichever result the server draws and works out the sums from it. With a
    // bet of 10, a win pays 20 and leaves 50 - 10 + 20 = 60 coins, a draw pays 10 and leaves 50,
    // and a loss pays nothing and leaves 40.
    const int payout = result == "RR_WIN" ? 20 : result == "RR_DRAW" ? 10 : 0;
    EXPECT_EQ(Eval<int>("round.payout"), payout) << result;
    EXPECT_EQ(Eval<int>("round.coins"), 50 - 10 + payout);
}

TEST_F(NetWorkManagerLua, DoPostAnswersTheRunningTaskThatPostsTheBytes) {
    // The task is kept in a global so that later conditions can read its Running field. It is read
    // once straight after the call, before a frame is stepped, to show that the script does not
    // have to start the task.
    Run(R"(
        local login = ProtoCodec.Encode("game.LoginRequest", { account = "by task" })
        task = g_NetWorkManager:DoPost(BASE .. "game/login", login, function(bytes)
            reply = assert(ProtoCodec.Decode("game.LoginReply", assert(bytes)))
        end)
        runningAtFirst = task.Running
    )");
    EXPECT_TRUE(Eval<bool>("runningAtFirst"));
    ASSERT_TRUE(StepUntil("not task.Running")) << LastLog();
    // This is read as soon as the task stops running, so the reply function must have finished by
    // then.
    EXPECT_EQ(Eval<std::string>("reply.player.nickname"), "by task");
    EXPECT_EQ(game.RequestCount("/game/login"), 1u);
}

TEST_F(NetWorkManagerLua, FailureCallsTheFunctionWithNoArgumentAndEmptyRepliesAreEmptyStrings) {
    game.InjectFault("/game/login", {.status = 500});
    echo.Post("/empty", [](const httplib::Request&, httplib::Response& r) { r.status = 200; });
    state.SetGlobal("EMPTY", echo.Url("/empty"));
    // The function keep records the argument count with select, because a call with no argument
    // and a call with nil would look the same from the values alone: the first gives n = 0, the
    // second n = 1.
    Run(R"(
        calls = {}
        local function keep(name) return function(...) calls[name] = { n = select("#", ...), ... } end end
        g_NetWorkManager:LuaSend("x", "\0\1", keep("failed"), BASE .. "game/login")
        g_NetWorkManager:LuaSend("x", "", keep("empty"), EMPTY)
        g_NetWorkManager:LuaSend("x", "", nil, BASE .. "game/login")  -- nobody to tell
    )");
    ASSERT_TRUE(StepUntil("calls.failed ~= nil and calls.empty ~= nil"));
    EXPECT_EQ(Eval<int>("calls.failed.n"), 0);
    EXPECT_EQ(Eval<int>("calls.empty.n"), 1);
    // An empty reply still counts as a success, so the script gets a string of length zero and can
    // tell it from a failure.
    EXPECT_TRUE(Eval<bool>("calls.empty[1] == ''"));
}

TEST_F(NetWorkManagerLua, AnErrorInTheReplyFunctionIsReportedAndOthersStillRun) {
    // Both functions ignore their arguments, so it does not matter whether the posts succeed. The
    // first sets its flag before raising the error; otherwise the wait below would run out.
    Run(R"(
        first, second = false, false
        g_NetWorkManager:LuaSend("x", "", function() first = true; error("boom in script") end, BASE .. "health")
        g_NetWorkManager:LuaSend("x", "", function() second = true end, BASE .. "game/login")
    )");
    // The two replies may arrive in either order.
    ASSERT_TRUE(StepUntil("first and second"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "boom in script"));
    // A callback of the wrong type is refused at the call itself, with a Lua error that mentions a
    // function, and not later when a reply arrives.
    EXPECT_NE(RunError("g_NetWorkManager:LuaSend('x', '', 5, BASE)").find("function"), std::string::npos);
}
