#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"
#include "host/base/CrashReporter.h"
#include "host/base/DebugInfo.h"
#include "host/base/Messenger.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

namespace {
struct DebugInfoTest : ::testing::Test, velto_test::EngineFixture {
    engine::ScopedLogCapture log;
    ~DebugInfoTest() override { DebugInfo::SetLogLevel(LogLevel::Normal); }
};
}  // namespace

TEST_F(DebugInfoTest, LevelsBelowTheCurrentOneAreDropped) {
    DebugInfo::Log("normal line", LogLevel::Normal);
    DebugInfo::Log("never", LogLevel::None);
    DebugInfo::SetLogLevel(LogLevel::Error);
    DebugInfo::Log("dropped warning", LogLevel::Warining);
    DebugInfo::Log("kept error", LogLevel::Error);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "normal line"));
    EXPECT_FALSE(log.Contains("never"));
    EXPECT_FALSE(log.Contains("dropped warning"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "kept error"));
}

TEST_F(DebugInfoTest, CrashReporterIsAttachedOnceAndGetsTheUserName) {
    auto* d = DebugInfo::Create();
    EXPECT_EQ(d->gameObject()->name(), "VeltoEngine.DebugInfo");
    d->RegisterCrashReporter("");
    auto* reporter = d->gameObject()->GetComponent<CrashReporter>();
    ASSERT_NE(reporter, nullptr);
    EXPECT_EQ(reporter->userId(), "");
    d->RegisterCrashReporter("player-7");
    EXPECT_EQ(d->gameObject()->GetComponents<CrashReporter>().size(), 1u);
    EXPECT_EQ(reporter->userId(), "player-7");
}

// Host code logs through the leveled log: a module's plain lines follow the
// level as DebugInfo's own do.
TEST_F(DebugInfoTest, AModulesLinesFollowTheLevel) {
    DebugInfo::SetLogLevel(LogLevel::Error);
    VeltoEngine::Messenger::PrintEventTable();
    EXPECT_FALSE(log.Contains("PrintEventTable"));
    DebugInfo::SetLogLevel(LogLevel::Normal);
    VeltoEngine::Messenger::PrintEventTable();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "PrintEventTable"));
}

// The host's one log door: nothing in host/ writes the engine log at the
// normal, warning or error level directly, which would skip the level.
// Left out: the log itself, its own base class (which it includes) and the
// Lua binding layer, a library over the engine only; trace lines go to the
// engine's debug level, below every host level.
TEST(DebugInfoSources, HostCodeLogsThroughTheLeveledLog) {
    const std::regex direct(R"re(engine::Log(Info|Warning|Error)\s*\(|engine::Log\s*\((?!\s*engine::LogLevel::Debug))re");
    const std::string root = std::string(VELTO_SOURCE_DIR) + "/host/";
    const std::vector<std::string> exempt = {"base/DebugInfo.cpp", "base/StageAllSceneSingleton.h", "script/lua/"};
    std::vector<std::string> offenders;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        const std::string rel = e.path().string().substr(root.size());
        bool skip = false;
        for (const auto& x : exempt) skip = skip || rel.rfind(x, 0) == 0;
        if (skip) continue;
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (std::regex_search(line, direct)) offenders.push_back(rel + ":" + std::to_string(n));
    }
    std::string list;
    for (const auto& o : offenders) list += "\n  host/" + o;
    EXPECT_TRUE(offenders.empty()) << "log through DebugInfo::Log(text, level):" << list;
}
