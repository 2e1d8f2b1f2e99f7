// The system-data preload and the loading-state record it reports through.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "ResourcesFixture.h"
#include "host/base/Callback.h"

namespace {

// One broadcast as the listener saw it. The defaulted comparison lets a whole run be checked
// against a list in one step.
struct Seen {
    LoadingState state;
    uint32_t current, max;
    bool operator==(const Seen&) const = default;
};

struct SystemDataPreloadTest : ::testing::Test, velto_test::ResourcesFixture {
    SystemDataPreloadTest() {
        VeltoEngine::Messenger::AddListener("LoadingCallBack",
                                            VeltoEngine::Callback<>(this, &SystemDataPreloadTest::OnLoading));
        // Replaces the real script start with a counter. It reads seen.back(), so at least one
        // state must have been broadcast before the preload gets here.
        rm().StartScriptHost = [this] {
            ++scriptStarts;
            atScriptStart = seen.back();
        };
    }
    // The message carries no arguments, so the record is read back from the manager while the
    // broadcast is still going on. That is why each entry shows the values of its own step.
    void OnLoading() {
        const LoadingProfiler p = rm().SystemLoadingState();
        seen.push_back({p.state, p.currentSize, p.maxSize});
    }
    // Runs the preload as a task; the frames it took.
    int RunPreload(int limit = 50) {
        // Returns the number of the frame after which the task was found finished, or -1 if it
        // still runs after limit frames. A result above 0 therefore means only that it ended, not
        // that it succeeded.
        engine::TaskHandle h = engine.tasks().Start(rm().LoadSystemBaseDataAysn());
        for (int i = 1; i <= limit; ++i) {
            Step(0.02);
            if (!h.Running()) return i;
        }
        return -1;
    }
    std::vector<Seen> seen;
    int scriptStarts = 0;
    Seen atScriptStart{};
};

TEST_F(SystemDataPreloadTest, ReportsItsStepsAndStartsTheScriptsOnce) {
    ASSERT_GT(RunPreload(), 0);
    using S = LoadingState;
    // The steps have unequal sizes: the count goes from 2 to 4 and from 5 to 20, while the total
    // stays 20. The last size is sent twice, the second time with the finished state, which makes
    // seven broadcasts.
    const std::vector<Seen> expected = {{S::InitializingResource, 0, 20}, {S::InitializingResource, 1, 20},
                                        {S::InitializingResource, 2, 20}, {S::InitializingResource, 4, 20},
                                        {S::InitializingResource, 5, 20}, {S::InitializingResource, 20, 20},
                                        {S::InitializingOK, 20, 20}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(scriptStarts, 1);
    // After the layout table and the common configuration, before the last step.
    EXPECT_EQ(atScriptStart, (Seen{S::InitializingResource, 5, 20}));
}

TEST_F(SystemDataPreloadTest, SecondStartWhileRunningOrAfterwardsDoesNothing) {
    engine::TaskHandle first = engine.tasks().Start(rm().LoadSystemBaseDataAysn());
    Step(0.02);
    const size_t before = seen.size();
    engine::TaskHandle second = engine.tasks().Start(rm().LoadSystemBaseDataAysn());
    Step(0.02);
    EXPECT_FALSE(second.Running());
    for (int i = 0; i < 50 && first.Running(); ++i) Step(0.02);
    ASSERT_FALSE(first.Running());
    EXPECT_EQ(scriptStarts, 1);
    // A full run broadcasts seven times, so one of them came before the count was taken and six
    // are left. A second run working alongside would push the number higher.
    EXPECT_EQ(seen.size(), before + 6);  // the first run's remaining steps only

    seen.clear();
    // After a completed preload a new task ends within its first frame and broadcasts nothing.
    EXPECT_EQ(RunPreload(), 1);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(scriptStarts, 1);
}

TEST_F(SystemDataPreloadTest, FailingScriptStartEndsThePreloadUnfinished) {
    // The exception must end the task without escaping from Step, so RunPreload still returns a
    // frame number and the state stays short of InitializingOK.
    rm().StartScriptHost = [] { throw std::runtime_error("GameLogic/Main.lua: boom"); };
    ASSERT_GT(RunPreload(), 0);
    EXPECT_NE(rm().SystemLoadingState().state, LoadingState::InitializingOK);
    // Nothing is left marked as running: a new attempt runs the steps again.
    rm().StartScriptHost = [this] { ++scriptStarts; };
    seen.clear();
    ASSERT_GT(RunPreload(), 0);
    EXPECT_EQ(scriptStarts, 1);
    EXPECT_EQ(seen.back().state, LoadingState::InitializingOK);
}

TEST_F(SystemDataPreloadTest, SettersKeepTheTotalOnZeroAndSaturate) {
    using S = LoadingState;
    struct Case {
        int setter;  // 1: +=, 2: =, 3: -=
        uint32_t size, max;
        Seen expected;
    };
    // The rows run in order on one record, so each starts from the result before it: 10, then 10 +
    // 5 = 15, then 15 unchanged, then 15 - 20 held at 0. In the last row 4294967294 + 10 would
    // wrap to 8 and has to stop at the largest value instead. A max of 0 leaves the total at 100.
    const Case cases[] = {
        {2, 10, 100, {S::DownloadingFile, 10, 100}},
        {1, 5, 0, {S::DownloadingFile, 15, 100}},
        {1, 0, 0, {S::DownloadingFile, 15, 100}},
        {3, 20, 0, {S::DownloadingFile, 0, 100}},  // not 2^32 - 5
        {2, UINT32_MAX - 1, 0, {S::DownloadingFile, UINT32_MAX - 1, 100}},
        {1, 10, 0, {S::DownloadingFile, UINT32_MAX, 100}},  // not 8
    };
    for (const Case& c : cases) {
        const size_t before = seen.size();
        if (c.setter == 1) rm().SetSystemLoadingState(S::DownloadingFile, "f", c.size, c.max);
        if (c.setter == 2) rm().SetSystemLoadingState2(S::DownloadingFile, "f", c.size, c.max);
        if (c.setter == 3) rm().SetSystemLoadingState3(S::DownloadingFile, "f", c.size, c.max);
        ASSERT_EQ(seen.size(), before + 1);  // every call broadcasts
        EXPECT_EQ(seen.back(), c.expected) << c.setter << " " << c.size;
    }
    EXPECT_EQ(rm().SystemLoadingState().filename, "f");
}

}  // namespace
