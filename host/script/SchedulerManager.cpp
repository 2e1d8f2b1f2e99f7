/*
 * Runs delayed tasks one after another. A game-time tick starts a pass over taskList: Step waits
 * out the delay of the task at the pass's position, Fire calls it and returns to Step, and End
 * drops the pass once the list is used up. Passes overlap when the delays outlast the tick; each
 * has its own position, but they share taskList.
 */
#include "host/script/SchedulerManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "host/base/DebugInfo.h"

namespace {
engine::TimerCore& Timers() { return engine::Engine::Current().timers(); }
}  // namespace

void SchedulerManager::OnInit() {
    // Ends the timers of an earlier start, so a second OnInit does not leave two ticks running.
    Stop();
    tick_ = Timers().Add(engine::TimerCore::Spec{1.0, 1.0, this, engine::TimeKind::Game}, [this] { startTick(); });
}

void SchedulerManager::OnTerminate() { Stop(); }

void SchedulerManager::OnDestroy() {
    Stop();
    StageAllSceneSingleton::OnDestroy();
}

// The tick and every waiting pass end together: nothing runs after
// termination.
void SchedulerManager::Stop() {
    if (engine::Engine::HasCurrent()) Timers().KillOwner(this);
    tick_ = {};
    // Fire looks its pass up here after a callback, so clearing this also halts a pass whose own
    // callback led to Stop. Tasks still in taskList stay queued.
    passes_.clear();
}

void SchedulerManager::addCshapTask(float delay, bool repeat, TimeTaskDelegate callback) {
    addTask(std::make_shared<TimeTask>(delay, repeat, std::move(callback)));
}

void SchedulerManager::addLuaTask(float delay, bool repeat, lua::Value table, lua::Function fn) {
    addTask(std::make_shared<TimeTask>(delay, repeat, std::move(table), std::move(fn)));
}

// Duplicates are judged by task object, not by callback: passing the same callback to addCshapTask
// twice makes two tasks.
void SchedulerManager::addTask(std::shared_ptr<TimeTask> task) {
    if (!task) return;
    if (!task->HasFunction()) {
        VeltoEngine::DebugInfo::Log("SchedulerManager: a task without a function is ignored",
                                    VeltoEngine::LogLevel::Error);
        return;
    }
    if (std::find(taskList.begin(), taskList.end(), task) != taskList.end()) return;
    task->removed_ = false;
    taskList.push_back(std::move(task));
}

void SchedulerManager::Remove(size_t index) {
    // Set before the erase: a pass waiting on this task holds its own reference and learns of the
    // removal from this flag.
    taskList[index]->removed_ = true;
    taskList.erase(taskList.begin() + static_cast<std::ptrdiff_t>(index));
}

// Removes the first match only. A one-shot task that a pass has taken has left the list, so it is
// not found here and still fires.
bool SchedulerManager::removeCshapTask(const TimeTaskDelegate& callback) {
    if (!callback || taskList.empty()) return false;
    for (size_t i = 0; i < taskList.size(); ++i)
        if (taskList[i]->_timeTaskCallBack && taskList[i]->_timeTaskCallBack == callback) {
            Remove(i);
            return true;
        }
    return false;
}

bool SchedulerManager::removeLuaTask(const lua::Value& table, const lua::Function& fn) {
    if (fn.IsNil() || taskList.empty()) return false;
    for (size_t i = 0; i < taskList.size(); ++i) {
        const TimeTask& t = *taskList[i];
        if (!t._luafunc.IsNil() && t._luafunc.RawEquals(fn) && t._luatable.RawEquals(table)) {
            Remove(i);
            return true;
        }
    }
    return false;
}

// A pass begins: with an empty list it looks once more a frame later.
void SchedulerManager::startTick() {
    auto pass = std::make_shared<Pass>();
    passes_.push_back(pass);
    if (!taskList.empty()) {
        Step(pass);
        return;
    }
    pass->wait = Timers().Add(engine::TimerCore::Spec{1.0, 0.0, this, engine::TimeKind::Frames}, [this, pass] {
        if (taskList.empty()) End(pass);
        else Step(pass);
    });
}

// With a one-shot A (delay 2) and a repeating B (delay 3), A is taken at position 0 and fires
// after 2; B has moved to position 0 and fires 3 later. The position becomes 1, the list size, and
// the pass ends.
void SchedulerManager::Step(const std::shared_ptr<Pass>& pass) {
    if (pass->position >= taskList.size()) {
        End(pass);
        return;
    }
    pass->waitingOn = taskList[pass->position];
    pass->took = !pass->waitingOn->_repeat;
    // The pass takes a one-shot task now; the next one moves into its place.
    if (pass->took) taskList.erase(taskList.begin() + static_cast<std::ptrdiff_t>(pass->position));
    pass->wait = Timers().Add(engine::TimerCore::Spec{pass->waitingOn->_timeDelay, 0.0, this, engine::TimeKind::Game},
                              [this, pass] { Fire(pass); });
}

void SchedulerManager::Fire(const std::shared_ptr<Pass>& pass) {
    std::shared_ptr<TimeTask> task = std::move(pass->waitingOn);
    // A task removed while the pass waited is dropped, and the list has
    // shifted onto its place; one the pass took itself is still called.
    const bool dropped = task->removed_ && !pass->took;
    if (!dropped) {
        if (task->_timeTaskCallBack) task->_timeTaskCallBack();
        // The callback may have ended the manager (and this pass with it).
        if (std::find(passes_.begin(), passes_.end(), pass) == passes_.end()) return;
        if (!task->_luafunc.IsNil()) {
            if (!task->_luatable.IsNil()) task->_luafunc(task->_luatable);
            else task->_luafunc();
            if (std::find(passes_.begin(), passes_.end(), pass) == passes_.end()) return;
        }
        task->_timeDelay = task->_timeDelayOnly;
    }
    // If B is removed from [A, B, C] while the pass waits at position 1, C now sits at 1, so the
    // position must stay.
    if (task->_repeat && !dropped) ++pass->position;
    Step(pass);
}

void SchedulerManager::End(const std::shared_ptr<Pass>& pass) {
    passes_.erase(std::remove(passes_.begin(), passes_.end(), pass), passes_.end());
}
