/*
 * Drives the frame: reads the clock, derives the time values, then runs hooks, fixed steps,
 * updates, timers and tasks in a set order. They share one TimeState, whose time and deltaTime
 * hold the step's values during a fixed step. Run repeats Frame until a quit or a limit, if asked
 * waiting for background work first, while StepFrame moves a manual clock by hand.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/core/BackgroundWork.h"
#include "engine/core/InvokeScheduler.h"
#include "engine/core/TimerCore.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
Engine* g_current = nullptr;
}

Engine::Engine(std::shared_ptr<IClock> clock)
    : clock_(std::move(clock)),
      world_(std::make_unique<World>()),
      tasks_(std::make_unique<TaskScheduler>()),
      timers_(std::make_unique<TimerCore>([this](TimeKind kind) {
          switch (kind) {
              case TimeKind::Game: return time_.time;
              case TimeKind::Unscaled: return time_.unscaledTime;
              case TimeKind::Frames: return static_cast<double>(time_.frameCount);
          }
          return time_.time;
      })),
      invokes_(std::make_unique<InvokeScheduler>(*timers_)) {
    // Engines form a stack through previous_, so they must be destroyed in reverse order of
    // construction.
    previous_ = g_current;
    g_current = this;
    lastClock_ = startClock_ = clock_->Now();
}

Engine::~Engine() {
    tasks_->StopAll();
    // Newest first: a later service may stand on an earlier one.
    while (!services_.empty()) services_.pop_back();
    // The task scheduler outlives the world, so a component torn down here can still call
    // StopAllTasks.
    world_.reset();
    tasks_.reset();
    if (g_current == this) g_current = previous_;
}

Engine& Engine::Current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

bool Engine::HasCurrent() { return g_current != nullptr; }

int Engine::AddHook(Phase phase, std::function<void()> fn) {
    int id = nextHook_++;
    hooks_.push_back({id, phase, std::move(fn)});
    return id;
}

void Engine::RemoveHook(int id) {
    // Only marked, because RunHooks may be walking the list by index; Frame erases the marked ones
    // at its end.
    for (auto& h : hooks_)
        if (h.id == id) h.removed = true;
}

void Engine::RunHooks(Phase phase) {
    const size_t n = hooks_.size();  // hooks added now run from the next frame
    for (size_t i = 0; i < n; ++i) {
        if (hooks_[i].removed || hooks_[i].phase != phase) continue;
        // Copied because the hook may add another, and growing the vector would move the stored
        // function while it runs.
        auto fn = hooks_[i].fn;
        fn();
    }
}

void Engine::StepFrame(double dt) {
    auto* manual = dynamic_cast<ManualClock*>(clock_.get());
    if (!manual) throw std::logic_error("StepFrame needs a ManualClock");
    manual->Advance(dt);
    Frame();
}

void Engine::Frame() {
    const double now = clock_->Now();
    // A set frame step replaces the measured delta; otherwise a clock that went backwards counts
    // as no time.
    const double real = frameStep_ > 0 ? frameStep_ : std::max(0.0, now - lastClock_);
    lastClock_ = now;
    auto& t = time_;
    t.unscaledDeltaTime = real;
    t.unscaledTime += real;
    t.realtimeSinceStartup = now - startClock_;
    // After a 2 s stall at scale 1 the game moves on by 1/3 s, while unscaledTime takes the full 2
    // s.
    const double clamped = std::min(real, t.maximumDeltaTime);
    t.deltaTime = clamped * t.timeScale;
    ++t.frameCount;

    RunHooks(Phase::Input);

    // Fixed steps catch up with game time; the clamp above bounds how many.
    const double frameStart = t.time;
    fixedAccumulator_ += t.deltaTime;
    const double frameDelta = t.deltaTime;
    // The tolerance keeps rounding error from putting off a step that is due. From an empty
    // accumulator, a delta of 0.05 gives two steps of 0.02 and leaves 0.01; the next 0.05 then
    // gives three.
    while (fixedAccumulator_ + 1e-9 >= t.fixedDeltaTime && t.fixedDeltaTime > 0) {
        fixedAccumulator_ -= t.fixedDeltaTime;
        t.fixedTime += t.fixedDeltaTime;
        ++t.fixedStepCount;
        t.inFixedStep = true;
        t.time = t.fixedTime;
        t.deltaTime = t.fixedDeltaTime;
        world_->RunFixedUpdate();
        RunHooks(Phase::FixedStep);
        t.inFixedStep = false;
    }
    // The steps overwrote time and deltaTime, so the frame's own values go back before Update.
    t.time = frameStart + frameDelta;
    t.deltaTime = frameDelta;

    RunHooks(Phase::PreUpdate);
    world_->RunUpdate();
    timers_->Run();
    tasks_->Resume();
    RunHooks(Phase::PostUpdate);
    world_->RunLateUpdate();
    RunHooks(Phase::Render);
    world_->FlushDestroyed();
    RunHooks(Phase::EndOfFrame);
    hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [](const Hook& h) { return h.removed; }),
                 hooks_.end());
}

int Engine::AddBusyWait(std::function<bool(int)> wait) {
    const int id = nextHook_++;
    busyWaits_.push_back({id, std::move(wait)});
    return id;
}

void Engine::RemoveBusyWait(int id) {
    std::erase_if(busyWaits_, [id](const BusyWait& w) { return w.id == id; });
}

void Engine::WaitWhileBusy() {
    using Wall = std::chrono::steady_clock;
    // Measured on the real clock, since clock_ may be a ManualClock that stands still during the
    // wait.
    const auto limit = Wall::now() + std::chrono::duration<double>(kBusyWaitLimit);
    for (;;) {
        // Each source waits a little for itself while nothing else is busy;
        // once one is, the rest only take a look, so none holds up another.
        bool busy = false;
        // The call stands left of the ||, so it runs even when busy is already true; the other way
        // round, later sources would be skipped.
        for (auto& w : busyWaits_) busy = w.wait(busy ? 0 : 5) || busy;
        if (!BackgroundWork::WaitIdle(busy ? 0 : 5)) busy = true;
        if (!busy) return;
        if (Wall::now() >= limit) {
            LogWarning("fast run: work off the main thread is still under way after " +
                       std::to_string(int(kBusyWaitLimit)) + " s; the frame runs anyway");
            return;
        }
    }
}

bool Engine::EndsAfterThisFrame() const {
    // runFrames_ counts finished frames, so the one under way is added: with a limit of 10 this
    // turns true while runFrames_ is 9.
    return quitRequested_ || (runMaxFrames_ && runFrames_ + 1 >= runMaxFrames_) ||
           (runMaxSeconds_ > 0 && time_.unscaledTime >= runMaxSeconds_);
}

void Engine::Run(uint64_t maxFrames, double maxSeconds, double targetFps) {
    runMaxFrames_ = maxFrames;
    runMaxSeconds_ = maxSeconds;
    runFrames_ = 0;
    // Clears the limits on every way out, exceptions included, so EndsAfterThisFrame does not
    // answer from a Run that is over.
    struct Reset {
        Engine& e;
        ~Reset() {
            e.runMaxFrames_ = 0;
            e.runMaxSeconds_ = 0;
            e.runFrames_ = 0;
        }
    } reset{*this};
    while (!quitRequested_) {
        if (waitForBackground_) WaitWhileBusy();
        const double frameStart = clock_->Now();
        Frame();
        ++runFrames_;
        if (maxFrames && runFrames_ >= maxFrames) break;
        // Held against the engine's total unscaledTime, whereas the frame limit counts from zero
        // in each Run.
        if (maxSeconds > 0 && time_.unscaledTime >= maxSeconds) break;
        if (targetFps > 0) {
            const double spent = clock_->Now() - frameStart;
            // At 60 fps the budget is about 16.7 ms, so a frame that took 10 ms sleeps for about
            // 6.7 ms.
            const double budget = 1.0 / targetFps;
            if (spent < budget)
                std::this_thread::sleep_for(std::chrono::duration<double>(budget - spent));
        }
    }
}

void Engine::SetFocus(bool hasFocus) { world_->BroadcastFocus(hasFocus); }
void Engine::SetPaused(bool paused) { world_->BroadcastPause(paused); }

void Engine::Shutdown() {
    if (shutDown_) return;
    // Set before the broadcast, so a Shutdown made from OnApplicationQuit returns at once.
    shutDown_ = true;
    world_->BroadcastQuit();
    tasks_->StopAll();
}

}  // namespace engine
