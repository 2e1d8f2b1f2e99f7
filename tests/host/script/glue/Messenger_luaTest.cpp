#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GlueFixture.h"
#include "host/base/Messenger.h"

using VeltoEngine::Messenger;

namespace {
struct MessengerLuaTest : velto_test::GlueFixture {
    MessengerLuaTest() { Run("M = VeltoEngine.Messenger heard = {}"); }
    std::vector<std::string> Heard() { return state.GetGlobal<std::vector<std::string>>("heard").value_or(std::vector<std::string>{}); }
};
}  // namespace

TEST_F(MessengerLuaTest, LuaListenersHearTheHostAndTheHostHearsLua) {
    // The host's "LoadingCallBack" has no argument: a function() listener hears it.
    Run("function OnLoading() heard[#heard + 1] = 'lua' end M.AddListener('LoadingCallBack', OnLoading)");
    int host = 0;
    Messenger::AddListener<>("LoadingCallBack", VeltoEngine::Callback<>(nullptr, "host", [&] { ++host; }));
    Messenger::Broadcast("LoadingCallBack");
    Run("M.Broadcast('LoadingCallBack')");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"lua", "lua"}));
    EXPECT_EQ(host, 2);

    // Removing finds the function that was added.
    Run("M.RemoveListener('LoadingCallBack', OnLoading) M.Broadcast('LoadingCallBack')");
    EXPECT_EQ(Heard().size(), 2u);
    EXPECT_EQ(host, 3);
}

TEST_F(MessengerLuaTest, ArgumentsTravelByTheListenersParameterCount) {
    Run("M.AddListener('Score', function(who, points) heard[#heard + 1] = who .. '=' .. points end) "
        "M.AddListener('Score', function(who, points) heard[#heard + 1] = 'second ' .. who end) "
        "M.Broadcast('Score', 'ann', 12)");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"ann=12", "second ann"}));
    EXPECT_EQ(Messenger::ListenerCount("Score"), 2u);
}

TEST_F(MessengerLuaTest, TheBusFailuresBecomeLuaErrors) {
    Run("M.AddListener('Tick', function() end)");
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"M.AddListener('Tick', function(a) end)", "inconsistent signature"},
        {"M.Broadcast('Tick', 1)", "different signature"},
        {"M.AddListener('Tick', function(a, b, c, d) end)", "at most three"},
        {"M.Broadcast('Tick', 1, 2, 3, 4)", "at most three"},
    };
    for (const auto& c : cases) EXPECT_NE(RunError(c.code).find(c.error), std::string::npos) << c.code;
    EXPECT_EQ(Messenger::ListenerCount("Tick"), 1u);  // the table is unchanged
}

TEST_F(MessengerLuaTest, AnErrorInOneListenerLeavesTheOthersToRun) {
    Run("M.AddListener('Go', function() error('first listener broke') end) "
        "M.AddListener('Go', function() heard[#heard + 1] = 'second' end)");
    Messenger::Broadcast("Go");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "first listener broke"));
    EXPECT_EQ(Heard(), std::vector<std::string>{"second"});
}
