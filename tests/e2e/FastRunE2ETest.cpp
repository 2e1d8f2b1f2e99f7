// `velto run --fast`: the demo booted twice from a fresh data folder against
// the same servers, with the same scripted taps, downloads the server's set,
// plays its rounds through the game server and ends on the same frame: the
// two snapshots are the same bytes, however fast the network answered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ChildProcess.h"
#include "TempDir.h"
#include "support/DemoContentSets.h"
#include "tools/gameserver/GameServer.h"
#include "tools/pack/AppPackage.h"
#include "tools/pack/BundleBuilder.h"
#include "tools/pack/ServerTree.h"
#include "tools/server/StaticServer.h"

using namespace velto_test;
namespace fs = std::filesystem;

TEST(FastRunTest, TheSameFastRunAgainstTheSameServersGivesTheSameFrames) {
    TempDir dir;
    std::string error;
    // The server's set adds a data file, so the run downloads before it plays.
    DemoContentSets sets;
    ASSERT_TRUE(BuildDemoContentSets(dir.path(), &sets, &error)) << error;
    const fs::path b2 = sets.server, app = sets.app;

    const fs::path root = dir / "server";
    fs::create_directories(root);
    tools::StaticServer serve(root);
    ASSERT_TRUE(serve.Start(0, &error)) << error;
    const fs::path touches = dir / "touches.txt";
    {
        std::ofstream t(touches);
        // The three games' buttons, the last once the first-run guide is
        // through (its coin and dice steps are the first two taps, then a
        // tap on the coin on the table and the chip's drag).
        t << "t=9.0 tap 228 240\nt=9.5 tap 568 240\nt=10.2 tap 679 345\nt=10.9 drag 1088 300 788 300 0.4\n"
             "t=11.8 tap 908 240\n";
    }

    std::string shots[2];
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // A game server of its own each time, with the same draws.
        tools::GameServer game{{.game = {.seed = 5}}};
        ASSERT_TRUE(game.Start());
        velto::pack::ServerTreeOptions tree;
        tree.versions = {2, 1001, 0};
        tree.config.channel = "EDITOR";
        tree.config.baseUrl = serve.url();
        tree.serverList.gameServerUrl = game.url();
        ASSERT_TRUE(velto::pack::BuildServerTree(b2, root, tree, &error)) << error;

        const fs::path shot = dir / ("shot" + std::to_string(run) + ".png");
        const fs::path log = dir / ("run" + std::to_string(run) + ".log");
        ChildProcess velto({std::string(VELTO_BINARY_DIR) + "/velto", "run", "--package", app.string(), "--data",
                            (dir / ("data" + std::to_string(run))).string(), "--server", serve.url(), "--yes",
                            "--fast", "--frames", "780", "--input", touches.string(), "--snapshot", shot.string()},
                           log.string());
        ASSERT_TRUE(velto.Started());
        ASSERT_TRUE(velto.WaitFor(std::chrono::seconds(120))) << TempDir::Read(log);
        const int status = velto.Wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << TempDir::Read(log);
        const std::string text = TempDir::Read(log);
        // 780 counted frames, and the one in which --yes answered the size
        // prompt: frames spent on a waiting dialog do not count.
        EXPECT_NE(text.find("stopped after 781 frames"), std::string::npos) << text;
        EXPECT_GE(game.RequestCount("/game/round"), 6u) << "three scripted rounds and three taps";
        shots[run] = TempDir::Read(shot);
        ASSERT_FALSE(shots[run].empty());
    }
    EXPECT_TRUE(shots[0] == shots[1]) << "the two runs' last frames differ";
}
