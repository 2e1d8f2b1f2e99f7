#pragma once
// Delayed and repeating tasks for the host and the scripts. Once a second a
// pass walks the task list in order: it waits each task's delay in turn
// (so a task comes the sum of the delays before it after the pass began),
// then calls it; a one-shot task leaves the list when a pass takes it.
// Passes run side by side, each with its own position in the list, and all
// their waits are timers of the engine's timer core owned by the manager.
#include <memory>
#include <vector>

#include "engine/core/TimerCore.h"
#include "host/base/Callback.h"
#include "host/base/StageAllSceneSingleton.h"
#include "host/script/lua/Function.h"

using TimeTaskDelegate = VeltoEngine::Callback<>;

class TimeTask {
public:
    float _timeDelay = 0.0f;
    float _timeDelayOnly = 0.0f;
    bool _repeat = false;
    TimeTaskDelegate _timeTaskCallBack;
    lua::Value _luatable;
    lua::Function _luafunc;

    TimeTask(float delay, bool repeat, TimeTaskDelegate callback)
        : _timeDelay(delay), _timeDelayOnly(delay), _repeat(repeat), _timeTaskCallBack(std::move(callback)) {}
    TimeTask(float delay, bool repeat, lua::Value table, lua::Function fn)
        : _timeDelay(delay), _timeDelayOnly(delay), _repeat(repeat), _luatable(std::move(table)),
          _luafunc(std::move(fn)) {}

    bool HasFunction() const { return static_cast<bool>(_timeTaskCallBack) || !_luafunc.IsNil(); }

private:
    friend class SchedulerManager;
    // Taken out by a remove call: a pass waiting on it drops it.
    bool removed_ = false;
};

class SchedulerManager : public VeltoEngine::StageAllSceneSingleton<SchedulerManager> {
public:
    std::vector<std::shared_ptr<TimeTask>> taskList;

    // A task without a function is refused with an error.
    void addCshapTask(float delay, bool repeat, TimeTaskDelegate callback);
    void addLuaTask(float delay, bool repeat, lua::Value table, lua::Function fn);
    // Ignored when none, already listed, or without a function.
    void addTask(std::shared_ptr<TimeTask> task);
    // The first task with this callback (same target and method).
    bool removeCshapTask(const TimeTaskDelegate& callback);
    // The first task with this very function and table (raw equality; an
    // empty table matches only an empty one).
    bool removeLuaTask(const lua::Value& table, const lua::Function& fn);

    // Starts one pass (the once-a-second timer calls it).
    void startTick();

    // Passes under way (tests and diagnostics).
    size_t PassCount() const { return passes_.size(); }

    void OnInit() override;
    void OnTerminate() override;
    void OnDestroy() override;

private:
    struct Pass {
        size_t position = 0;
        std::shared_ptr<TimeTask> waitingOn;
        bool took = false;  // a one-shot task this pass took out of the list
        engine::TimerHandle wait;
    };
    void Step(const std::shared_ptr<Pass>& pass);
    void Fire(const std::shared_ptr<Pass>& pass);
    void End(const std::shared_ptr<Pass>& pass);
    void Remove(size_t index);
    void Stop();

    engine::TimerHandle tick_;
    std::vector<std::shared_ptr<Pass>> passes_;
};
