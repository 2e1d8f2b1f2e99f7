// A main script that cannot start ends the start-up with the boot dialog,
// never with the switch to the main scene.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "LuaScripts.h"
#include "host/update/UpdateServer.h"
#include "host/core/BootFixture.h"
#include "host/core/GameManager.h"
#include "host/core/Initialize.h"
#include "host/scenes/ScenesManager.h"

namespace {

// Keeps each dialog for the test to inspect and drops the callback that comes with it, so nothing
// here ever answers a dialog.
struct Presenter : VeltoEngine::DialogPresenter {
    std::vector<VeltoEngine::BootDialog> dialogs;
    void OnStep(const std::string&) override {}
    void OnDialog(const VeltoEngine::BootDialog& d, std::function<void()>) override { dialogs.push_back(d); }
};

struct Case {
    const char* name;
    std::map<std::string, std::string> scripts;
    const char* logged;  // what the log must name
};

struct LuaStartupTest : ::testing::TestWithParam<Case> {};

TEST_P(LuaStartupTest, ShowsTheStartupDialogAndStaysInTheStartupScene) {
    velto_test::UpdateServer server;  // first, so it outlives the client's connections
    velto_test::ContentSet nothingNew;
    nothingNew.resourceVersion = 0;
    server.Publish(nothingNew);
    velto_test::BootFixture f(
        velto_test::Assets{{"velto.bytes", "m"}, {"scripts.xab", velto_test::ScriptsBundle(GetParam().scripts)}});
    VeltoEngine::ConstTable::serverUrls = server.Base();
    auto presenter = std::make_shared<Presenter>();
    Initialize::SetPresenter(presenter);
    ScenesManager::RegisterEngineScenes(f.world);  // as `velto run` boots
    f.world.LoadScene("Initialize");
    // The limit is 20 s of real time, while each step advances the game by 0.02 s; a boot that
    // shows no dialog then fails at the size check instead of hanging.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (presenter->dialogs.empty() && std::chrono::steady_clock::now() < end) f.Step(0.02);
    // An ASSERT, because the next line indexes the first entry and an empty list must stop the
    // test here.
    ASSERT_EQ(presenter->dialogs.size(), 1u);
    EXPECT_EQ(presenter->dialogs[0].mode, Initialize::kStartupError);
    // The script path must be logged in all three cases; the second text is what tells one case
    // from another.
    EXPECT_TRUE(f.log.Contains(engine::LogLevel::Error, "GameLogic/Main.lua"));
    EXPECT_TRUE(f.log.Contains(engine::LogLevel::Error, GetParam().logged));
    EXPECT_NE(ScenesManager::Instance()->NextSceneID(), SceneID::Main);
    if (auto* gm = GameManager::Instance()) gm->Terminate();
}

// The three ways to fail: the bundle holds no script at all, Main exists but raises an error by
// calling a nil value, and the script loads but defines only y.
INSTANTIATE_TEST_SUITE_P(
    Scripts, LuaStartupTest,
    ::testing::Values(Case{"missing main script", {}, "not found"},
                      Case{"error in Main", {{"Lua/GameLogic/Main.lua", "function Main() local x = nil; x() end"}},
                           "stack traceback"},
                      Case{"no Main", {{"Lua/GameLogic/Main.lua", "y = 1"}}, "Main not found"}),
    [](const auto& info) {
        // GoogleTest does not accept spaces in parameter names, so "missing main script" becomes
        // "missing_main_script".
        std::string n = info.param.name;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

}  // namespace
