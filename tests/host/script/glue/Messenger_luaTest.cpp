#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GlueFixture.h"
#include "host/base/Messenger.h"

using VeltoEngine::Callback;
using VeltoEngine::Messenger;

namespace {
struct MessengerLuaTest : velto_test::GlueFixture {
    MessengerLuaTest() { Run("M = VeltoEngine.Messenger heard = {}"); }
    std::vector<std::string> Heard() { return state.GetGlobal<std::vector<std::string>>("heard").value_or(std::vector<std::string>{}); }
};
}  // namespace

TEST_F(MessengerLuaTest, LuaListenersHearTheHostAndTheHostHearsLua) {
    // The host's "LoadingCallBack" has no argument.
    Run("function OnLoading() heard[#heard + 1] = 'lua' end M.AddListener('LoadingCallBack', OnLoading)");
    int host = 0;
    Messenger::AddListener<>("LoadingCallBack", Callback<>(nullptr, "host", [&] { ++host; }));
    Messenger::Broadcast("LoadingCallBack");
    Run("M.Broadcast('LoadingCallBack')");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"lua", "lua"}));
    EXPECT_EQ(host, 2);

    // Removing finds the function that was added.
    Run("M.RemoveListener('LoadingCallBack', OnLoading) M.Broadcast('LoadingCallBack')");
    EXPECT_EQ(Heard().size(), 2u);
    EXPECT_EQ(host, 3);
}

// Host to Lua: a script's listener takes the host listeners' type and hears
// every argument, whatever number of parameters its function declares.
TEST_F(MessengerLuaTest, AHostBroadcastWithArgumentsReachesLuaListeners) {
    std::vector<std::string> host;
    Messenger::AddListener("Score", Callback<std::string, int>(nullptr, "host", [&](std::string who, int points) {
                               host.push_back(who + "=" + std::to_string(points));
                           }));
    Run("M.AddListener('Score', function(who, points) heard[#heard + 1] = who .. '=' .. points end) "
        "M.AddListener('Score', function(...) heard[#heard + 1] = select('#', ...) .. ' values' end) "
        "M.AddListener('Score', function() heard[#heard + 1] = 'none declared' end)");
    Messenger::Broadcast("Score", std::string("ann"), 12);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"ann=12", "2 values", "none declared"}));
    EXPECT_EQ(host, std::vector<std::string>{"ann=12"});

    // A host object crosses as itself.
    auto* go = world.CreateObject("hero");
    Run("M.AddListener('Picked', function(obj, n) heard[#heard + 1] = obj.name .. n end)");
    Messenger::Broadcast("Picked", go, 3.5);
    EXPECT_EQ(Heard().back(), "hero3.5");
}

// Lua to host: the script's values are read as the host listener's types;
// values that are not of those types are an error for the script, and the
// host hears nothing.
TEST_F(MessengerLuaTest, ALuaBroadcastReachesHostListenersAsTheirTypes) {
    std::vector<std::string> host;
    Messenger::AddListener("Score", Callback<std::string, int>(nullptr, "host", [&](std::string who, int points) {
                               host.push_back(who + "=" + std::to_string(points));
                           }));
    Run("M.AddListener('Score', function(who, points) heard[#heard + 1] = who .. ':' .. points end) "
        "M.Broadcast('Score', 'bo', 7)");
    EXPECT_EQ(host, std::vector<std::string>{"bo=7"});
    EXPECT_EQ(Heard(), std::vector<std::string>{"bo:7"});

    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"M.Broadcast('Score', 'bo', 'seven')", "argument 2 is not a int"},
        {"M.Broadcast('Score', 'bo')", "with 1 arguments but listeners take 2"},
        {"M.Broadcast('Score', 1, 2, 3, 4)", "at most three"},
    };
    for (const auto& c : cases) EXPECT_NE(RunError(c.code).find(c.error), std::string::npos) << c.code;
    EXPECT_EQ(host.size(), 1u);
}

// Lua to Lua: an event only scripts listen to takes the form of its first
// broadcast; removal finds the function, and a host listener of another form
// is refused afterwards.
TEST_F(MessengerLuaTest, LuaListenersHearLuaBroadcasts) {
    Run("function A(x, y) heard[#heard + 1] = 'A' .. x .. y end "
        "function B(x) heard[#heard + 1] = 'B' .. x end "
        "M.AddListener('Pair', A) M.AddListener('Pair', B) M.AddListener('Pair', A) "
        "M.Broadcast('Pair', 1, 2)");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"A12", "B1", "A12"}));
    Run("M.RemoveListener('Pair', A) M.Broadcast('Pair', 'p', 'q')");
    EXPECT_EQ(Heard().size(), 5u);
    EXPECT_EQ(Heard()[3], "Apq");  // the first A is left (the last one added went)
    EXPECT_EQ(Heard()[4], "Bp");
    EXPECT_NE(RunError("M.Broadcast('Pair', 1)").find("listeners take 2"), std::string::npos);
    EXPECT_THROW(Messenger::AddListener("Pair", Callback<int>(nullptr, "host", [](int) {})),
                 VeltoEngine::MessengerException);
    Run("M.RemoveListener('Pair', A) M.RemoveListener('Pair', B)");
    EXPECT_EQ(Messenger::ListenerCount("Pair"), 0u);
}

TEST_F(MessengerLuaTest, TheBusFailuresBecomeLuaErrors) {
    Messenger::AddListener<>("Tick", Callback<>(nullptr, "host", [] {}));
    Run("M.AddListener('Tick', function(a) end)");  // a script's listener takes the event's form
    EXPECT_NE(RunError("M.Broadcast('Tick', 1)").find("listeners take 0"), std::string::npos);
    EXPECT_NE(RunError("M.Broadcast('Tick', 1, 2, 3, 4)").find("at most three"), std::string::npos);
    EXPECT_EQ(Messenger::ListenerCount("Tick"), 2u);  // the table is unchanged
}

TEST_F(MessengerLuaTest, AnErrorInOneListenerLeavesTheOthersToRun) {
    Run("M.AddListener('Go', function() error('first listener broke') end) "
        "M.AddListener('Go', function() heard[#heard + 1] = 'second' end)");
    Messenger::Broadcast("Go");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "first listener broke"));
    EXPECT_EQ(Heard(), std::vector<std::string>{"second"});
}
