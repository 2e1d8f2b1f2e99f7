// `make demo`'s time cap: a scripted game still playing when DEMO_SECONDS
// run out fails (exit 1) and names the round still pending as the game's
// log tells it. The game server holds its answer to the first round, so the
// game waits on it for good; the frames run at their usual pace (a run that
// waits on the network between frames would wait on the held round).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "ChildProcess.h"
#include "TempDir.h"

using namespace velto_test;
namespace fs = std::filesystem;

TEST(DemoTimeCapTest, AScriptedGameStillPlayingAtTheCapFailsNamingThePendingRound) {
    TempDir dir;
    const fs::path log = dir / "demo.log";
    for (const char* name : {"DEMO_FAST", "DEMO_INPUT", "DEMO_WINDOW", "DEMO_ARGS"}) unsetenv(name);
    setenv("DEMO_DIR", (dir / "demo").c_str(), 1);
    setenv("DEMO_YES", "1", 1);
    setenv("DEMO_AUDIO", "0", 1);
    setenv("DEMO_SECONDS", "4", 1);
    setenv("DEMO_GAMESERVER_ARGS", "--hold-round 1", 1);
    ChildProcess script({"/bin/bash", VELTO_SOURCE_DIR "/scripts/demo.sh", VELTO_BINARY_DIR}, log.string());
    for (const char* name : {"DEMO_DIR", "DEMO_YES", "DEMO_AUDIO", "DEMO_SECONDS", "DEMO_GAMESERVER_ARGS"})
        unsetenv(name);
    ASSERT_TRUE(script.Started());
    ASSERT_TRUE(script.WaitFor(std::chrono::minutes(3))) << TempDir::Read(log);
    const int status = script.Wait();
    const std::string text = TempDir::Read(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << text;

    // The rounds the game settled meanwhile (the session's second and third
    // go on without the first), as it logged them.
    int settled = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) settled += std::regex_search(line, std::regex(R"(\[demo\] round \d+ )"));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m,
                                  std::regex(R"(velto demo: round 1 still pending after 4 s: sent, and the game )"
                                             R"(server has not answered it \((\d+) settled)")))
        << text;
    EXPECT_EQ(std::stoi(m[1].str()), settled) << text;
    EXPECT_EQ(text.find("demo: done"), std::string::npos) << "a failed run goes no further";
}
