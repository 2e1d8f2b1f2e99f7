// The demo's lobby as `make demo` builds it, booted in-process on the engine
// clock against the sample game server, whose player arrives with rounds
// already played: the tabs open their pages and say so; the history shows
// the server's rounds in a recycling list and loads more; the rules type
// their text out; the settings switch the music and keep it; the daily
// bonus counts down and its dialog opens from the link and closes.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "host/platform/SystemSettings.h"
#include "host/scenes/ScenesManager.h"
#include "host/ui/SuperText.h"
#include "host/ui/Switch.h"
#include "DemoFixture.h"

using namespace velto_test;
namespace fs = std::filesystem;

namespace {

class LobbyTest : public DemoBootTest {
protected:
    LobbyTest() : DemoBootTest({.game = {.seed = 5, .startCoins = 500, .pastRounds = 40}}) {}

    void BootDemo() {
        DemoBootTest::BootDemo();
        ASSERT_TRUE(RunUntil([&] { return Said("screen main"); }));
    }
    // No script failed on the way.
    void ExpectNoLuaError() const {
        for (const auto& l : fx->log.Lines()) EXPECT_EQ(l.text.find("Lua error"), std::string::npos) << l.text;
    }
    size_t Times(const std::string& line) const {
        size_t n = 0;
        for (const auto& l : fx->log.Lines()) n += l.text == "[demo] " + line;
        return n;
    }
    engine::GameObject* At(const std::string& path) const { return fx->world.Find(path); }
    template <class H, class F>
    void Send(const std::string& path, F handler) {
        engine::PointerEventData e;
        ASSERT_TRUE(engine::ExecuteEvents::Execute(At(path), e, handler)) << path;
    }
    void Tap(const std::string& path) { Send<engine::IPointerClickHandler>(path, &engine::IPointerClickHandler::OnPointerClick); }
    void Press(const std::string& path) { Send<engine::IPointerDownHandler>(path, &engine::IPointerDownHandler::OnPointerDown); }
};

}  // namespace

TEST_F(LobbyTest, TheTabsOpenEachPageAndThePagesWork) {
    BootDemo();
    ASSERT_TRUE(RunUntil([&] { return Said("session over: 3 rounds"); }));

    // History: the server's rounds, newest first, in a pool of rows far
    // smaller than the list; the More button brings the next page.
    Tap("MainPanel/Tabs/History");
    ASSERT_TRUE(RunUntil([&] { return Said("history: 15 rounds shown"); }));
    EXPECT_TRUE(Said("screen history"));
    EXPECT_FALSE(At("MainPanel")->Find("Coin")->activeSelf()) << "the games give way to the page";
    auto* content = At("MainPanel/Pages/HistoryPage/List/Content");
    ASSERT_NE(content, nullptr);
    EXPECT_LT(content->children().size(), 15u);
    auto* bar = At("MainPanel/Pages/HistoryPage/Bar")->GetComponent<engine::Scrollbar>();
    EXPECT_LT(bar->size(), 1.0f) << "the scrollbar follows the list (bound from Lua)";
    auto* newest = At("MainPanel/Pages/HistoryPage/List/Content/0/Text");
    ASSERT_NE(newest, nullptr);
    EXPECT_NE(newest->GetComponent<engine::Text>()->text().find("第 43 局"), std::string::npos)
        << newest->GetComponent<engine::Text>()->text() << ": 40 past rounds, then the 3 of the session";
    Tap("MainPanel/Pages/HistoryPage/More");
    ASSERT_TRUE(RunUntil([&] { return Said("history: 30 rounds shown"); }));
    Tap("MainPanel/Pages/HistoryPage/More");
    ASSERT_TRUE(RunUntil([&] { return Said("history: no more rounds"); }));
    EXPECT_TRUE(Said("history: 43 rounds shown"));
    EXPECT_EQ(game.RequestCount("/game/history"), 3u);

    // Rules: the first page is typed out to its end.
    Tap("MainPanel/Tabs/Rules");
    EXPECT_TRUE(Said("screen rules"));
    ASSERT_TRUE(RunUntil([&] { return Said("rules page 1 told"); }));
    Tap("MainPanel/Pages/RulesPage/Next");
    ASSERT_TRUE(RunUntil([&] { return Said("rules page 2"); }));

    // Settings: the music switch turns the music off and the setting stays.
    Tap("MainPanel/Tabs/Settings");
    EXPECT_TRUE(Said("screen settings"));
    fx->Step(0.1);
    Press("MainPanel/Pages/SettingsPage/Rows/Music/Switch");
    EXPECT_TRUE(Said("music off"));
    EXPECT_FALSE(At("MainPanel/Pages/SettingsPage/Rows/Music/Switch")->GetComponent<Switch>()->IsOn());
    EXPECT_FALSE(SystemSettings::Instance()->Get<bool>("MusicOpen", true));

    // Back to the games; a selected tab cannot be pressed off.
    Tap("MainPanel/Tabs/Games");
    EXPECT_TRUE(Said("screen main"));
    EXPECT_TRUE(At("MainPanel")->Find("Coin")->activeSelf());
    ExpectNoLuaError();
}

TEST_F(LobbyTest, TheBonusCountsDownAndItsDialogOpensFromTheLink) {
    BootDemo();
    ASSERT_TRUE(RunUntil([&] { return Said("bonus ready"); }));
    EXPECT_EQ(fx->world.Find("MainPanel/GamesBar/Bonus/Time")->GetComponent<engine::Text>()->text(), "00:00:00");
    EXPECT_TRUE(Said("notice: 每日奖励可以领取了"));

    auto* links = At("MainPanel/GamesBar/Links")->GetComponent<SuperText>();
    ASSERT_NE(links->m_OnHrefClick, nullptr);
    links->m_OnHrefClick->Invoke("bonus");
    EXPECT_TRUE(Said("screen dialog"));
    auto* title = At("RewardPanel/Title")->GetComponent<SuperText>();
    title->m_OnHrefClick->Invoke("reward");
    EXPECT_TRUE(Said("notice: 签到成功，已连续 3 天"));
    ASSERT_TRUE(RunUntil([&] { return Said("bonus dialog opened"); })) << "the opening animation's end event";
    Tap("RewardPanel/Close");
    ASSERT_TRUE(RunUntil([&] { return !title->gameObject()->activeInHierarchy(); }, 5.0))
        << "the dialog plays its opening backwards and goes back to its pool";
    EXPECT_EQ(Times("screen main"), 2u);

    links->m_OnHrefClick->Invoke("rules");
    EXPECT_TRUE(Said("screen rules"));
    ExpectNoLuaError();
}

TEST_F(LobbyTest, TheBetChosenIsTheBetTheNextRoundIsSentWith) {
    BootDemo();
    ASSERT_TRUE(RunUntil([&] { return Said("session over: 3 rounds"); }));
    At("MainPanel/GamesBar/Bet")->GetComponent<engine::Dropdown>()->SetValue(2);  // the third option, 50
    EXPECT_TRUE(Said("bet 50"));
    Tap("MainPanel/Dice/Play");
    ASSERT_TRUE(RunUntil([&] { return Said("round 4 dice (tap, server round 44)"); }));
    // The server's record of that round, newest in the history, has the bet.
    Tap("MainPanel/Tabs/History");
    ASSERT_TRUE(RunUntil([&] { return Said("history: 15 rounds shown"); }));
    const std::string newest = At("MainPanel/Pages/HistoryPage/List/Content/0/Text")->GetComponent<engine::Text>()->text();
    EXPECT_NE(newest.find("第 44 局"), std::string::npos) << newest;
    EXPECT_NE(newest.find("押 50"), std::string::npos) << newest;
    ExpectNoLuaError();
}
