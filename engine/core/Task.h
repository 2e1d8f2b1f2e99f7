#pragma once
// Frame tasks: C++20 coroutines resumed by the main loop, at most once per
// frame. A task waits with
//   co_await NextFrame{};             // the next frame
//   co_await WaitSeconds{s};          // game time (scaled)
//   co_await WaitRealtime{s};         // unscaled time
//   co_await Until([&]{ return x; }); // a condition, checked at once and then once a frame
//   co_await OtherTask();             // another task, started now, to its end
// and anything else that derives from WaitAwaiter (HTTP requests do).
//
// Lambdas that are coroutines must not capture by reference anything that
// dies before the task ends; pass state as parameters instead.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class Task;
class Component;

struct TaskPromise {
    std::function<bool()> wait;                 // resume once this is true; empty: next pass
    std::coroutine_handle<TaskPromise> child;   // the task this one awaits
    std::coroutine_handle<> parent;             // the task awaiting this one
    std::exception_ptr error;
    bool done = false;

    Task get_return_object() noexcept;
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<TaskPromise> h) noexcept;
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

class Task {
public:
    using promise_type = TaskPromise;
    using Handle = std::coroutine_handle<TaskPromise>;

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) { Reset(); h_ = std::exchange(o.h_, {}); }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.promise().done; }
    Handle handle() const { return h_; }
    Handle release() { return std::exchange(h_, {}); }

    // Awaiting a task starts it and resumes the awaiting one when it ends;
    // an exception inside it is rethrown in the awaiting task.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.promise().done; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<TaskPromise> parent) noexcept {
            child.promise().parent = parent;
            parent.promise().child = child;
            return child;
        }
        void await_resume();
    };
    Awaiter operator co_await() && noexcept { return Awaiter{h_}; }

private:
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// Base of every wait: the task resumes in the first pass in which ready()
// answers true (never in the pass that suspended it).
struct WaitAwaiter {
    std::function<bool()> ready;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<TaskPromise> h) { h.promise().wait = std::move(ready); }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<TaskPromise> h) noexcept { h.promise().wait = nullptr; }
    void await_resume() const noexcept {}
};

struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<TaskPromise> h);
    void await_resume() const noexcept {}
};

struct WaitRealtime {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<TaskPromise> h);
    void await_resume() const noexcept {}
};

struct Until {
    std::function<bool()> pred;
    explicit Until(std::function<bool()> p) : pred(std::move(p)) {}
    bool await_ready() const { return pred(); }
    void await_suspend(std::coroutine_handle<TaskPromise> h) { h.promise().wait = pred; }
    void await_resume() const noexcept {}
};

class TaskScheduler;

// Names one started task. Reads as finished once it ended or was stopped.
class TaskHandle {
public:
    TaskHandle() = default;
    bool Running() const;
    uint64_t id() const { return id_; }
    explicit operator bool() const { return Running(); }

private:
    friend class TaskScheduler;
    TaskHandle(std::weak_ptr<TaskScheduler*> s, uint64_t id) : sched_(std::move(s)), id_(id) {}
    std::weak_ptr<TaskScheduler*> sched_;
    uint64_t id_ = 0;
};

class TaskScheduler {
public:
    TaskScheduler();
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Starts the task now (it runs until its first wait) and keeps it until
    // it ends. With an owner, the task ends when the owner is destroyed.
    TaskHandle Start(Task task, Component* owner = nullptr, std::string name = {});
    void Stop(const TaskHandle& handle);
    void StopOwnedBy(const Component* owner);
    void StopAll();
    bool IsRunning(uint64_t id) const;
    size_t Count() const;

    // One pass: resumes every task whose wait is over. Tasks started during
    // the pass wait for the next one.
    void Resume();

private:
    struct Entry {
        uint64_t id;
        Task task;
        Ref<Component> owner;
        bool hasOwner;
        bool running = false;
        bool stopped = false;
        std::string name;
    };
    void Step(Entry& e);
    void Sweep();

    std::vector<std::unique_ptr<Entry>> entries_;
    uint64_t nextId_ = 1;
    int depth_ = 0;
    std::shared_ptr<TaskScheduler*> self_;
};

}  // namespace engine
