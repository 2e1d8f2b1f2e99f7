#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"
#include "host/base/CrashReporter.h"
#include "host/base/DebugInfo.h"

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
