/*
 * Runs coroutines as frame tasks. Start runs a task to its first wait; each Resume pass then steps
 * the entries, resuming the innermost awaited task once its wait condition holds. Stopping only
 * marks an entry, and Sweep destroys the marked, finished or ownerless ones when no task is
 * executing.
 */
#include "engine/core/Task.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

Task TaskPromise::get_return_object() noexcept {
    return Task(std::coroutine_handle<TaskPromise>::from_promise(*this));
}

std::coroutine_handle<> TaskPromise::FinalAwaiter::await_suspend(std::coroutine_handle<TaskPromise> h) noexcept {
    auto& p = h.promise();
    p.done = true;
    // Returning the parent's handle resumes it directly, in the same pass. A root task has no
    // parent, so the no-op handle gives control back to Step.
    if (p.parent) return p.parent;
    return std::noop_coroutine();
}

void Task::Awaiter::await_resume() {
    if (!child) return;
    auto& p = child.promise();
    // Unlinks the finished child, or Step would follow the pointer into its frame. The parent is
    // empty when the child was already done and never suspended the awaiting task.
    if (p.parent) {
        auto parent = std::coroutine_handle<TaskPromise>::from_address(p.parent.address());
        parent.promise().child = {};
    }
    if (p.error) std::rethrow_exception(p.error);
}

void WaitSeconds::await_suspend(std::coroutine_handle<TaskPromise> h) {
    // The due time is fixed when the wait begins: at time 10 with 0.5 seconds it is 10.5, and the
    // first pass at or past that resumes the task. The small tolerance absorbs rounding in summed
    // frame times.
    const double due = Engine::Current().time().time + seconds;
    h.promise().wait = [due] { return Engine::Current().time().time >= due - 1e-9; };
}

void WaitRealtime::await_suspend(std::coroutine_handle<TaskPromise> h) {
    const double due = Engine::Current().time().unscaledTime + seconds;
    h.promise().wait = [due] { return Engine::Current().time().unscaledTime >= due - 1e-9; };
}

bool TaskHandle::Running() const {
    auto s = sched_.lock();
    return s && *s && (*s)->IsRunning(id_);
}

TaskScheduler::TaskScheduler() : self_(std::make_shared<TaskScheduler*>(this)) {}

// Handles hold this pointer weakly, so clearing it first makes them read as finished while the
// tasks are torn down.
TaskScheduler::~TaskScheduler() {
    *self_ = nullptr;
    StopAll();
}

TaskHandle TaskScheduler::Start(Task task, Component* owner, std::string name) {
    if (!task.valid()) return {};
    auto e = std::make_unique<Entry>();
    e->id = nextId_++;
    e->task = std::move(task);
    e->hasOwner = owner != nullptr;
    if (owner) e->owner = owner->RefAs<Component>();
    e->name = std::move(name);
    // Entries are held by pointer, so this stays valid when the task starts others and entries_
    // grows.
    Entry* raw = e.get();
    entries_.push_back(std::move(e));
    TaskHandle h(self_, raw->id);
    // Run to the first wait at once, as a started routine does.
    Step(*raw);
    Sweep();
    return h;
}

void TaskScheduler::Step(Entry& e) {
    if (e.stopped || e.task.done()) return;
    if (e.hasOwner && !e.owner) { e.stopped = true; return; }
    // Only the innermost task can be resumed: if A awaits B and B awaits C, the wait to test is
    // C's.
    auto leaf = e.task.handle();
    while (leaf.promise().child) leaf = leaf.promise().child;
    auto& p = leaf.promise();
    if (p.wait && !p.wait()) return;
    // Cleared before resuming, so that an old condition can't outlive its wait.
    p.wait = nullptr;
    e.running = true;
    // Code inside the task may call Start or Stop, whose Sweep must not destroy the running frame.
    ++depth_;
    leaf.resume();
    --depth_;
    e.running = false;
    auto& root = e.task.handle().promise();
    // A child's exception is rethrown in its parent, so only one that escapes the root is logged
    // here.
    if (root.done && root.error) {
        try {
            std::rethrow_exception(root.error);
        } catch (const std::exception& ex) {
            LogError("frame task " + (e.name.empty() ? std::to_string(e.id) : e.name) + " failed: " + ex.what());
        } catch (...) {
            LogError("frame task " + (e.name.empty() ? std::to_string(e.id) : e.name) + " failed");
        }
        root.error = nullptr;
    }
}

void TaskScheduler::Sweep() {
    if (depth_ > 0) return;  // never destroy a frame that may be on the stack
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const std::unique_ptr<Entry>& e) {
                                      return !e->running && (e->stopped || e->task.done() ||
                                                             (e->hasOwner && !e->owner));
                                  }),
                   entries_.end());
}

void TaskScheduler::Resume() {
    // Snapshot by id: entries started during the pass wait for the next one.
    std::vector<uint64_t> ids;
    ids.reserve(entries_.size());
    for (auto& e : entries_) ids.push_back(e->id);
    for (uint64_t id : ids) {
        for (auto& e : entries_) {
            // Leaving the loop right after Step is required, since a task started inside it may
            // reallocate entries_.
            if (e->id == id) { Step(*e); break; }
        }
    }
    Sweep();
}

// A task that stops itself runs on to its next wait and is then never resumed.
void TaskScheduler::Stop(const TaskHandle& handle) {
    for (auto& e : entries_)
        if (e->id == handle.id()) e->stopped = true;
    Sweep();
}

void TaskScheduler::StopOwnedBy(const Component* owner) {
    for (auto& e : entries_) {
        if (!e->hasOwner) continue;
        // Uses the weak pointer because Ref::get returns null for an owner already marked
        // destroyed, which must still match here.
        auto sp = e->owner.weak().lock();
        if (!sp || sp.get() == owner) e->stopped = true;
    }
    Sweep();
}

void TaskScheduler::StopAll() {
    for (auto& e : entries_) e->stopped = true;
    Sweep();
}

bool TaskScheduler::IsRunning(uint64_t id) const {
    for (auto& e : entries_)
        if (e->id == id) return !e->stopped && !e->task.done() && !(e->hasOwner && !e->owner);
    return false;
}

size_t TaskScheduler::Count() const {
    size_t n = 0;
    for (auto& e : entries_)
        if (!e->stopped && !e->task.done()) ++n;
    return n;
}

}  // namespace engine

