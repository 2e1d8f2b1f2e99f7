// The sample game as `make demo` builds it, booted in-process on the engine
// clock against a real resource server and the sample game server: its
// script logs in with the server the server list names and has the server
// settle the scripted rounds and a tap; when the server fails, the rounds
// are played on the device and the script says why.
#include <gtest/gtest.h>

#include "DemoFixture.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/Text.h"

using namespace velto_test;

namespace {

struct DemoCase {
    const char* name;
    const char* faultPath;  // the game server answers 500 here; null: no fault
    const char* roundLine;  // how the script tells of its first round
};

class DemoGameTest : public DemoBootTest, public ::testing::WithParamInterface<DemoCase> {
protected:
    std::string PanelText(const std::string& path) const {
        auto* obj = fx->world.Find("MainPanel/" + path);
        auto* text = obj ? obj->GetComponent<engine::Text>() : nullptr;
        return text ? text->text() : "(no text at " + path + ")";
    }
    void Tap(const std::string& path) {
        engine::PointerEventData click;
        ASSERT_TRUE(engine::ExecuteEvents::Execute(fx->world.Find("MainPanel/" + path), click,
                                                   &engine::IPointerClickHandler::OnPointerClick));
    }
};

}  // namespace

TEST_P(DemoGameTest, TheScriptedRoundsAndATapGoThroughTheGameServer) {
    const DemoCase& c = GetParam();
    if (c.faultPath) game.InjectFault(c.faultPath, {.status = 500});
    BootDemo();
    ASSERT_TRUE(RunUntil([&] { return Said("session over: 3 rounds"); })) << fx->log.Lines().back().text;
    EXPECT_TRUE(Said(std::string("round 1 coin toss (script, ") + c.roundLine)) << c.name;
    Tap("Dice/Play");
    ASSERT_TRUE(RunUntil([&] { return Said("round 4 dice (tap, "); }));

    if (!c.faultPath) {
        EXPECT_TRUE(Said("logged in to the game server at " + game.url() + " as demo-player: 500 coins"));
        EXPECT_EQ(game.RequestCount("/game/login"), 1u);
        EXPECT_EQ(game.RequestCount("/game/round"), 4u);
        EXPECT_TRUE(Said("round 4 dice (tap, server round 4)"));
        EXPECT_NE(PanelText("Log").find("服务器第 4 局"), std::string::npos) << PanelText("Log");
    } else {
        EXPECT_GE(game.RequestCount(c.faultPath), 2u) << "the script asks the server again for later rounds";
        EXPECT_NE(PanelText("Log").find("本机结算"), std::string::npos) << PanelText("Log");
    }
    EXPECT_NE(PanelText("Status").find("第 4 局"), std::string::npos) << PanelText("Status");
}

INSTANTIATE_TEST_SUITE_P(
    Servers, DemoGameTest,
    ::testing::Values(DemoCase{"server settles", nullptr, "server round 1)"},
                      DemoCase{"rounds fail", "/game/round", "on the device: the game server failed: no answer"},
                      DemoCase{"log-in fails", "/game/login", "on the device: not logged in to a game server"}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ' || ch == '-') ch = '_';
        return name;
    });
