/*
 * Runs coroutine tasks through the engine's scheduler and checks when they resume, what they wait
 * for and how they end. A started task runs at once to its first unmet wait; after that Step
 * drives it, one pass per frame. The helper coroutines write to logs or flags owned by the test,
 * so their order can be compared exactly. Tasks end by finishing, by being stopped, with their
 * owner component, or through an exception.
 */
#include "engine/core/Task.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// The name is taken by value so that the coroutine frame holds its own copy; the log is only
// pointed to and must outlive the task. After the last wait, the final number and ":end" are
// written in the same resume, so two frames of waiting finish in exactly two steps.
Task Recorder(std::vector<std::string>* log, std::string name, int frames) {
    log->push_back(name + ":begin");
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame{};
        log->push_back(name + ":" + std::to_string(i));
    }
    log->push_back(name + ":end");
}

Task Parent(std::vector<std::string>* log) {
    log->push_back("parent:begin");
    co_await Recorder(log, "child", 2);
    log->push_back("parent:after-child");
    co_await WaitSeconds{0.5};
    log->push_back("parent:end");
}

// Waits one frame first, so the exception is thrown inside a scheduler pass and not inside Start.
Task Thrower() {
    co_await NextFrame{};
    throw std::runtime_error("boom");
}

Task CatchChild(bool* caught) {
    try {
        co_await Thrower();
    } catch (const std::runtime_error&) {
        *caught = true;
    }
}

struct Owner : Component {};

}  // namespace

TEST(Tasks, RunToFirstWaitThenOncePerFrame) {
    velto_test::EngineFixture f;
    std::vector<std::string> log;
    auto h = f.engine.tasks().Start(Recorder(&log, "a", 2));
    EXPECT_EQ(log, (std::vector<std::string>{"a:begin"}));
    EXPECT_TRUE(h.Running());
    f.Step(0.01);
    EXPECT_EQ(log.back(), "a:0");
    f.Step(0.01);
    EXPECT_EQ(log.back(), "a:end");
    EXPECT_FALSE(h.Running());
}

TEST(Tasks, NestedTaskResumesParentWhenItEnds) {
    velto_test::EngineFixture f;
    std::vector<std::string> log;
    f.engine.tasks().Start(Parent(&log));
    // The child ends in the second frame, and the parent goes on in that same frame. Its 0.5 s
    // wait therefore counts from 0.2 s and is over at 0.7 s.
    f.Step(0.1, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"parent:begin", "child:begin", "child:0", "child:1", "child:end",
                                             "parent:after-child"}));
    f.Step(0.1, 4);  // 0.4 s of the 0.5 s wait
    EXPECT_EQ(log.back(), "parent:after-child");
    f.Step(0.1);
    EXPECT_EQ(log.back(), "parent:end");
}

TEST(Tasks, WaitsUseScaledOrUnscaledTime) {
    velto_test::EngineFixture f;
    bool game = false, real = false;
    // The flag is a parameter and not a capture: parameters are copied into the coroutine frame,
    // while captures would live in the lambda object.
    auto waitGame = [](bool* flag) -> Task { co_await WaitSeconds{1.0}; *flag = true; };
    auto waitReal = [](bool* flag) -> Task { co_await WaitRealtime{1.0}; *flag = true; };
    f.engine.tasks().Start(waitGame(&game));
    f.engine.tasks().Start(waitReal(&real));
    f.engine.time().timeScale = 0.5;
    // Four frames of 0.25 s make 1.0 s of real time but only 0.5 s of game time at half scale, so
    // the game wait needs four more.
    f.Step(0.25, 4);
    EXPECT_TRUE(real);
    EXPECT_FALSE(game);
    f.Step(0.25, 4);
    EXPECT_TRUE(game);
}

TEST(Tasks, UntilChecksAtOnceThenEachFrame) {
    velto_test::EngineFixture f;
    bool flag = true;
    int after = 0;
    auto t = [](bool* flag, int* after) -> Task {
        co_await Until([flag] { return *flag; });
        ++*after;
        *flag = false;
        co_await Until([flag] { return *flag; });
        ++*after;
    };
    f.engine.tasks().Start(t(&flag, &after));
    EXPECT_EQ(after, 1);  // already true: no frame waited
    f.Step(0.01, 3);
    EXPECT_EQ(after, 1);
    flag = true;
    f.Step(0.01);
    EXPECT_EQ(after, 2);
}

TEST(Tasks, StartedInAPassWaitsForTheNext) {
    velto_test::EngineFixture f;
    std::vector<std::string> log;
    auto spawner = [](std::vector<std::string>* log) -> Task {
        co_await NextFrame{};
        // Start runs the new task up to its first wait before it returns, hence "late:begin" ahead
        // of "spawned". Its NextFrame is not met by the pass now running.
        Engine::Current().tasks().Start(Recorder(log, "late", 1));
        log->push_back("spawned");
    };
    f.engine.tasks().Start(spawner(&log));
    f.Step(0.01);
    EXPECT_EQ(log, (std::vector<std::string>{"late:begin", "spawned"}));
    f.Step(0.01);
    EXPECT_EQ(log.back(), "late:end");
}

TEST(Tasks, StopEndsATaskAndItsChildren) {
    velto_test::EngineFixture f;
    std::vector<std::string> log;
    auto h = f.engine.tasks().Start(Parent(&log));
    f.Step(0.01);
    // The handle names the parent, which is waiting on its child here; stopping it must take the
    // child along, or "child:1" would follow.
    f.engine.tasks().Stop(h);
    f.Step(0.01, 5);
    EXPECT_EQ(log.back(), "child:0");
    EXPECT_EQ(f.engine.tasks().Count(), 0u);
}

TEST(Tasks, OwnedTasksEndWithTheirComponent) {
    velto_test::EngineFixture f;
    std::vector<std::string> log;
    auto* obj = f.world.CreateObject("o");
    auto* owner = obj->AddComponent<Owner>();
    auto h = owner->StartTask(Recorder(&log, "owned", 10));
    f.Step(0.01);
    f.world.Destroy(obj);
    f.Step(0.01);  // runs this frame's pass, then destroys
    size_t seen = log.size();
    f.Step(0.01, 3);
    EXPECT_EQ(log.size(), seen);
    EXPECT_FALSE(h.Running());
}

TEST(Tasks, ExceptionsReachTheAwaitingTaskOrTheLog) {
    velto_test::EngineFixture f;
    bool caught = false;
    f.engine.tasks().Start(CatchChild(&caught));
    f.Step(0.01);
    EXPECT_TRUE(caught);
    ScopedLogCapture logs;
    f.engine.tasks().Start(Thrower(), nullptr, "thrower");
    // No task awaits this one, so its exception goes to the log under the name given to Start, and
    // the task is removed.
    f.Step(0.01);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "thrower failed: boom"));
    EXPECT_EQ(f.engine.tasks().Count(), 0u);
}

TEST(Tasks, ATaskMayStopItself) {
    velto_test::EngineFixture f;
    int after = 0;
    auto self = [](int* after) -> Task {
        co_await NextFrame{};
        auto& s = Engine::Current().tasks();
        // Stopping does not cut off code that is already running: the body goes on to its next
        // co_await, so the counter reaches 1, and is never resumed from there.
        s.StopAll();
        ++*after;
        co_await NextFrame{};
        ++*after;
    };
    f.engine.tasks().Start(self(&after));
    f.Step(0.01, 3);
    EXPECT_EQ(after, 1);
}
