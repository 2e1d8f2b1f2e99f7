#include "host/script/SchedulerManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"

namespace {

// Each wait ends on the first frame at or past its due time (frames of
// 0.01 s here), and the next wait starts from there.
constexpr double kFrameSlack = 0.025;

struct SchedulerManagerTest : ::testing::Test, velto_test::EngineFixture {
    SchedulerManagerTest() { SchedulerManager::Create(); }
    ~SchedulerManagerTest() override {
        if (auto* s = SchedulerManager::Instance()) s->Terminate();
    }
    SchedulerManager& sm() { return *SchedulerManager::Instance(); }

    struct Recorder {
        std::vector<std::pair<std::string, double>>* calls;
        std::string name;
        void Call() { calls->push_back({name, engine::Time().time}); }
    };
    std::vector<std::pair<std::string, double>> calls;
    Recorder a{&calls, "a"}, b{&calls, "b"}, c{&calls, "c"};
    TimeTaskDelegate Of(Recorder& r) { return TimeTaskDelegate(&r, &Recorder::Call); }

    // Frames of 0.01 s until game time reaches `until`.
    void RunTo(double until) {
        while (engine.time().time < until - 1e-9) Step(0.01);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& [n, t] : calls) out.push_back(n);
        return out;
    }
    engine::ScopedLogCapture log;
};

// A pass starts each second and waits each task's delay in turn, so a task
// comes the sum of the delays before it after its pass began; a one-shot
// task is taken by the first pass that reaches it.
TEST_F(SchedulerManagerTest, PassesEachSecondSumTheDelaysAlongTheList) {
    sm().addCshapTask(0.3f, true, Of(a));
    sm().addCshapTask(0.2f, false, Of(b));
    RunTo(2.6);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, "a");
    EXPECT_NEAR(calls[0].second, 1.3, kFrameSlack);
    EXPECT_EQ(calls[1].first, "b");
    EXPECT_NEAR(calls[1].second, 1.5, kFrameSlack);
    EXPECT_EQ(calls[2].first, "a");
    EXPECT_NEAR(calls[2].second, 2.3, kFrameSlack);
    EXPECT_EQ(sm().taskList.size(), 1u);
}

TEST_F(SchedulerManagerTest, AOneShotAddedJustAfterAPassStartedRunsInTheNextPass) {
    RunTo(1.02);  // the first pass found the list empty
    sm().addCshapTask(0.0f, false, Of(a));
    RunTo(1.9);
    EXPECT_TRUE(calls.empty());
    RunTo(2.05);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(calls[0].second, 2.0, kFrameSlack);
    RunTo(4.0);
    EXPECT_EQ(calls.size(), 1u);
}

// The mend: a removed task never fires, not even in a pass already waiting
// on it; a one-shot task the pass took is still called by it.
TEST_F(SchedulerManagerTest, RemovalDuringAPass) {
    sm().addCshapTask(0.5f, true, Of(a));
    sm().addCshapTask(0.1f, false, Of(b));
    sm().addCshapTask(0.1f, true, Of(c));
    RunTo(1.2);  // the first pass waits on a
    EXPECT_TRUE(sm().removeCshapTask(Of(a)));
    EXPECT_FALSE(sm().removeCshapTask(Of(a)));
    RunTo(1.55);  // now on b, which the pass took out of the list
    EXPECT_FALSE(sm().removeCshapTask(Of(b)));
    RunTo(3.0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "c", "c"}));
    EXPECT_NEAR(calls[0].second, 1.6, kFrameSlack);  // a's wait still counts
    EXPECT_NEAR(calls[2].second, 2.1, kFrameSlack);
}

TEST_F(SchedulerManagerTest, TheSameTaskTwiceKeepsOneEntryAndTasksWithoutFunctionsAreRefused) {
    auto task = std::make_shared<TimeTask>(0.0f, true, Of(a));
    sm().addTask(task);
    sm().addTask(task);
    sm().addTask(nullptr);
    EXPECT_EQ(sm().taskList.size(), 1u);
    sm().addCshapTask(0.0f, true, TimeTaskDelegate());
    EXPECT_EQ(sm().taskList.size(), 1u);
    EXPECT_NE(log.Lines().back().text.find("without a function"), std::string::npos);
    EXPECT_FALSE(sm().removeCshapTask(TimeTaskDelegate()));
    RunTo(1.05);
    EXPECT_EQ(calls.size(), 1u);
}

// Passes overlap when a pass lasts longer than a second; removals by one
// shift the positions of the others.
TEST_F(SchedulerManagerTest, SlowPassesRunSideBySide) {
    sm().addCshapTask(1.5f, true, Of(a));
    RunTo(2.2);
    EXPECT_EQ(sm().PassCount(), 2u);
    RunTo(3.05);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
    RunTo(3.55);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "a"}));
}

TEST_F(SchedulerManagerTest, TerminationStopsTheTickAndEveryPass) {
    sm().addCshapTask(0.5f, true, Of(a));
    RunTo(1.2);
    sm().Terminate();
    RunTo(4.0);
    EXPECT_TRUE(calls.empty());
}

// A callback that terminates the manager ends its own pass cleanly.
TEST_F(SchedulerManagerTest, ACallbackMayTerminateTheManager) {
    int n = 0;
    sm().addCshapTask(0.1f, true, TimeTaskDelegate(nullptr, "stop", [&] {
                          ++n;
                          SchedulerManager::Instance()->Terminate();
                      }));
    sm().addCshapTask(0.1f, true, Of(a));
    RunTo(3.0);
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
