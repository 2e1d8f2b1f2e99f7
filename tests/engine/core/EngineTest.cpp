/*
 * Steps the engine frame by frame on a manual clock and checks what a frame owes its components:
 * how many fixed steps, in which order, and when no calls at all. Each test builds its own
 * fixture, so time, objects and hooks do not carry over. Counter tallies the calls it gets and,
 * once a trace is attached, records their order too. The last test uses Run and a real worker
 * thread instead; its work count lives outside the fixture and must be back at zero when the test
 * ends.
 */
#include "engine/core/Engine.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "engine/core/BackgroundWork.h"

using namespace engine;

namespace {

struct Counter : Component {
    int fixed = 0, update = 0, late = 0, start = 0, awake = 0;
    // Null keeps the tallies only. The vector belongs to the test, so it has to stay alive while
    // frames are stepped.
    std::vector<std::string>* trace = nullptr;
    void Awake() override { ++awake; if (trace) trace->push_back("awake"); }
    void Start() override { ++start; if (trace) trace->push_back("start"); }
    void FixedUpdate() override { ++fixed; if (trace) trace->push_back("fixed"); }
    void Update() override { ++update; if (trace) trace->push_back("update"); }
    void LateUpdate() override { ++late; if (trace) trace->push_back("late"); }
};

}  // namespace

TEST(EngineLoop, FixedStepsFollowGameTimeOverUnevenFrames) {
    struct Case { std::vector<double> frames; int steps; };
    const Case cases[] = {
        {{0.016, 0.016, 0.016}, 2},        // 0.048 s: two 0.02 s steps
        {{0.05}, 2},                       // one long frame catches up
        {{0.01, 0.01, 0.01, 0.01}, 2},
        {{0.02, 0.02, 0.02}, 3},           // exact multiples are not lost to rounding
        {{1.0}, 16},                       // delta clamped to 1/3 s
    };
    // A fresh engine per case matters because unused fixed time carries into the next frame: the
    // first case ends with 0.048 - 0.04 = 0.008 s left over.
    for (const auto& c : cases) {
        velto_test::EngineFixture f;
        auto* obj = f.world.CreateObject("o");
        auto* counter = obj->AddComponent<Counter>();
        for (double dt : c.frames) f.Step(dt);
        EXPECT_EQ(counter->fixed, c.steps) << "frames " << c.frames.size();
        EXPECT_EQ(counter->update, static_cast<int>(c.frames.size()));
    }
}

TEST(EngineLoop, TimeScaleAffectsGameTimeOnly) {
    velto_test::EngineFixture f;
    f.engine.time().timeScale = 0.5;
    // Four frames of 0.1 s at half scale make 0.2 s of game time, and 0.2 / 0.02 gives the ten
    // fixed steps.
    f.Step(0.1, 4);
    EXPECT_NEAR(f.engine.time().time, 0.2, 1e-9);
    EXPECT_NEAR(f.engine.time().unscaledTime, 0.4, 1e-9);
    EXPECT_EQ(f.engine.time().fixedStepCount, 10u);
    f.engine.time().timeScale = 0.0;
    f.Step(0.1);
    EXPECT_NEAR(f.engine.time().time, 0.2, 1e-9);
    EXPECT_EQ(f.engine.time().fixedStepCount, 10u);
}

TEST(EngineLoop, CallOrderWithinAFrame) {
    velto_test::EngineFixture f;
    std::vector<std::string> trace;
    auto* obj = f.world.CreateObject("o");
    auto* c = obj->AddComponent<Counter>();
    c->trace = &trace;
    // One frame of exactly one fixed step, so "fixed" shows up once; a shorter first frame would
    // leave it out.
    f.Step(0.02);
    EXPECT_EQ(c->awake, 1);  // at AddComponent, before the trace was attached
    EXPECT_EQ(trace, (std::vector<std::string>{"start", "fixed", "update", "late"}));
}

TEST(EngineLoop, InactiveObjectsGetNoCallsUntilActivated) {
    velto_test::EngineFixture f;
    auto* parent = f.world.CreateObject("p");
    auto* child = f.world.CreateObject("c", parent);
    parent->SetActive(false);
    auto* c = child->AddComponent<Counter>();
    f.Step(0.02);
    EXPECT_EQ(c->awake, 0);
    EXPECT_EQ(c->update, 0);
    parent->SetActive(true);
    EXPECT_EQ(c->awake, 1);
    f.Step(0.02);
    EXPECT_EQ(c->start, 1);
    EXPECT_EQ(c->update, 1);
}

TEST(EngineLoop, HooksRunInTheirPhase) {
    velto_test::EngineFixture f;
    std::vector<std::string> trace;
    // Render is added before Input on purpose: the trace then shows that the phase decides the
    // order, not the registration.
    f.engine.AddHook(Phase::Render, [&] { trace.push_back("render"); });
    int id = f.engine.AddHook(Phase::Input, [&] { trace.push_back("input"); });
    f.Step(0.01);
    f.engine.RemoveHook(id);
    f.Step(0.01);
    EXPECT_EQ(trace, (std::vector<std::string>{"input", "render", "render"}));
}

// A fast run holds the next frame while work off the main thread is under
// way, and runs it once that work is done.
TEST(EngineFast, FramesWaitWhileBackgroundWorkIsUnderWay) {
    velto_test::EngineFixture f;
    f.engine.SetFrameStep(1.0 / 60);
    f.engine.SetWaitForBackground(true);
    std::vector<uint64_t> framesSeenBusy;
    int looks = 0;
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    // Counted before the thread exists, so Run cannot find a zero count merely because the worker
    // has not been scheduled yet.
    engine::BackgroundWork::Add(1);
    std::thread worker([&] {
        std::unique_lock<std::mutex> lock(m);
        // The predicate covers a release that comes before the wait begins, as well as spurious
        // wakeups.
        cv.wait(lock, [&] { return release; });
        engine::BackgroundWork::Add(-1);  // its result is ready
    });
    // A source of its own that is busy for its first three looks; the
    // worker's work ends on the fifth.
    f.engine.AddBusyWait([&](int) {
        ++looks;
        if (looks == 5) {
            std::lock_guard<std::mutex> lock(m);
            release = true;
            cv.notify_all();
        }
        const bool busy = looks <= 3;
        // On look 4 this source is idle, yet the worker's count is still 1, so the frame number
        // must still be 0.
        if (busy || engine::BackgroundWork::Count() > 0) framesSeenBusy.push_back(f.engine.time().frameCount);
        return busy;
    });
    f.engine.Run(4, 0, 0);
    worker.join();
    EXPECT_EQ(f.engine.time().frameCount, 4u);
    ASSERT_FALSE(framesSeenBusy.empty());
    for (uint64_t frame : framesSeenBusy) EXPECT_EQ(frame, 0u) << "a frame ran while work was under way";
    EXPECT_EQ(engine::BackgroundWork::Count(), 0);
}
