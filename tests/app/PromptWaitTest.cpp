// A person who reads the download prompt for a while: the run's frame limit
// and the scripted taps' times count only while no start-up dialog waits,
// so with the prompt answered after 20 s of engine time the run still
// reaches the main scene, plays the script's rounds and every scripted tap,
// and ends on its counted frame. The answer comes from a terminal (a pty).
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "support/DemoContentSets.h"
#include "app/App.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "host/core/Initialize.h"
#include "tools/gameserver/GameServer.h"
#include "tools/pack/AppPackage.h"
#include "tools/pack/BundleBuilder.h"
#include "tools/pack/ServerTree.h"
#include "tools/server/StaticServer.h"

using velto_test::BuildDemoContentSets;
using velto_test::DemoContentSets;
using velto_test::TempDir;
namespace fs = std::filesystem;

TEST(PromptWaitTest, APromptAnsweredAfterTwentySecondsStillPlaysEveryScriptedRoundAndTap) {
    TempDir dir;
    std::string error;
    // The server's set adds a data file: the run asks before it downloads.
    DemoContentSets sets;
    ASSERT_TRUE(BuildDemoContentSets(dir.path(), &sets, &error)) << error;
    const fs::path b2 = sets.server, package = sets.app;
    tools::StaticServer serve(dir / "server");
    fs::create_directories(dir / "server");
    ASSERT_TRUE(serve.Start(0, &error)) << error;
    tools::GameServer game{{.game = {.seed = 5}}};
    ASSERT_TRUE(game.Start());
    velto::pack::ServerTreeOptions tree;
    tree.versions = {2, 1001, 0};
    tree.config.channel = "EDITOR";
    tree.config.baseUrl = serve.url();
    tree.serverList.gameServerUrl = game.url();
    ASSERT_TRUE(velto::pack::BuildServerTree(b2, dir / "server", tree, &error)) << error;
    // Taps on the three games' buttons at counted times.
    // The three games' buttons, the last once the first-run guide is through
    // (its coin and dice steps are the first two taps, then a tap on the coin
    // on the table and the chip's drag).
    TempDir::Write(dir / "touches.txt",
                   "t=9.0 tap 228 240\nt=9.5 tap 568 240\nt=10.2 tap 679 345\nt=10.9 drag 1088 300 788 300 0.4\n"
                   "t=11.8 tap 908 240\n");

    int terminal = -1, answers = -1;
    ASSERT_EQ(openpty(&terminal, &answers, nullptr, nullptr, nullptr), 0);
    app::RunOptions o;
    o.package = package.string();
    o.data = (dir / "data").string();
    o.server = serve.url();
    o.input = (dir / "touches.txt").string();
    o.frames = 780;
    o.dialogInput = answers;
    engine::ScopedLogCapture log;
    auto clock = std::make_shared<engine::ManualClock>();
    uint64_t waited = 0, frames = 0;
    std::string prompt;
    {
        app::App a(o, clock);
        testing::internal::CaptureStdout();  // the prompt and the bars
        const bool started = a.Start(error);
        // 1/60 s frames until the run ends; the prompt is answered once it
        // has waited 20 s of engine time.
        constexpr uint64_t kAnswerAfter = 20 * 60;
        for (; started && !a.engine().quitRequested() && frames < 20000; ++frames) {
            if (Initialize::WaitingDialog().mode != 0 && ++waited == kAnswerAfter) {
                ASSERT_EQ(::write(terminal, "\n", 1), 1);
            }
            // As --fast runs: each frame first waits for the network and the
            // workers, so engine time is the same however fast they answer.
            a.engine().WaitWhileBusy();
            a.engine().StepFrame(1.0 / 60);
        }
        prompt = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started) << error;
        EXPECT_TRUE(a.Finish(error)) << error << "\n" << prompt;
    }
    ::close(terminal);
    ::close(answers);
    EXPECT_NE(prompt.find("Press Enter for"), std::string::npos) << prompt;
    EXPECT_GE(waited, 20u * 60) << "the prompt did not wait 20 s:\n" << prompt;
    // 780 counted frames and the prompt's wait.
    EXPECT_EQ(frames, 780 + waited) << prompt;
    EXPECT_TRUE(log.Contains("[demo] session over: 3 rounds")) << prompt;
    size_t taps = 0;
    for (const auto& line : log.Lines()) taps += line.text.find(" (tap, ") != std::string::npos;
    EXPECT_EQ(taps, 3u) << "every scripted tap plays a round";
    EXPECT_GE(game.RequestCount("/game/round"), 6u) << "three scripted rounds and three taps";
}
