#pragma once
// The main loop. One frame runs in named phases:
//   input hooks -> fixed steps (0.02 s, from an accumulator) -> Update ->
//   timed calls -> frame tasks -> LateUpdate -> render hooks -> end-of-frame
//   destruction.
// The game delta is clamped (maximumDeltaTime) and scaled (timeScale); the
// unscaled clock is not. The clock is injected so tests step it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Task.h"
#include "engine/core/World.h"

namespace engine {

struct TimeState {
    double time = 0.0;               // game time, scaled
    double deltaTime = 0.0;          // this frame's game delta (in FixedUpdate: fixedDeltaTime)
    double unscaledTime = 0.0;
    double unscaledDeltaTime = 0.0;
    double fixedTime = 0.0;          // game time of the last fixed step
    double fixedDeltaTime = 0.02;
    double timeScale = 1.0;
    double maximumDeltaTime = 1.0 / 3.0;
    double realtimeSinceStartup = 0.0;
    uint64_t frameCount = 0;
    uint64_t fixedStepCount = 0;
    bool inFixedStep = false;
};

enum class Phase { Input, FixedStep, PreUpdate, PostUpdate, Render, EndOfFrame };

class InvokeScheduler;
class TimerCore;

class Engine {
public:
    explicit Engine(std::shared_ptr<IClock> clock = std::make_shared<SteadyClock>());
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (the most recently constructed live one).
    static Engine& Current();
    static bool HasCurrent();

    World& world() { return *world_; }
    TimeState& time() { return time_; }
    TaskScheduler& tasks() { return *tasks_; }
    InvokeScheduler& invokes() { return *invokes_; }
    // The engine's timers, one pass a frame after the world's update (the
    // timed calls by name and every delayed call made through it).
    TimerCore& timers() { return *timers_; }
    IClock& clock() { return *clock_; }

    // A service of another engine folder (the tween runner, ...) that lives
    // and dies with this engine: one of each type, made as T(Engine&) on
    // first use, gone before the world so nothing it holds outlives it.
    template <class T>
    T& Service() {
        for (auto& s : services_)
            if (s.type == typeid(T)) return *static_cast<T*>(s.object.get());
        auto made = std::make_shared<T>(*this);
        T& out = *made;
        services_.push_back({typeid(T), std::move(made)});
        return out;
    }

    // Runs one frame with the delta read from the clock.
    void Frame();
    // Tests: advances a ManualClock by dt and runs one frame.
    void StepFrame(double dt);
    // Runs frames until Quit or the limits (0 = none) are reached.
    // sleepToFps paces the loop on the real clock; 0 runs flat out.
    void Run(uint64_t maxFrames, double maxSeconds, double targetFps = 60.0);

    // Fast runs (velto run --fast): before each frame Run waits while work
    // off the main thread is under way (BackgroundWork, and every busy wait
    // added here, such as the HTTP client's transfers), so frames pass only
    // when there is something new to see and a run's frames do not depend
    // on how fast the network answered. Bounded: after kBusyWaitLimit
    // seconds of waiting the frame runs anyway.
    void SetWaitForBackground(bool wait) { waitForBackground_ = wait; }
    // A busy wait blocks up to `maxMillis` for its work to move on and says
    // whether it is still busy. Returns an id for removal.
    int AddBusyWait(std::function<bool(int maxMillis)> wait);
    void RemoveBusyWait(int id);
    static constexpr double kBusyWaitLimit = 5.0;

    // Hooks run in their phase, in the order added. Returns an id for removal.
    int AddHook(Phase phase, std::function<void()> fn);
    void RemoveHook(int id);

    // Headless runs: every frame advances the clocks by exactly `seconds`
    // (0: by the time the clock read), so a run of N frames sees the same
    // times, the same mixed sound and the same video frames each time.
    void SetFrameStep(double seconds) { frameStep_ = seconds > 0 ? seconds : 0.0; }
    double frameStep() const { return frameStep_; }

    void SetFocus(bool hasFocus);
    void SetPaused(bool paused);
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Whether Run stops after the frame under way (a quit, or its frame or
    // time limit reached): what a headless run draws only once is drawn then.
    bool EndsAfterThisFrame() const;
    // Sends OnApplicationQuit to every component (once).
    void Shutdown();

    // What Run does before each frame when waiting for background work:
    // returns once the network and the workers are idle (or after a bound),
    // for tests that step frames themselves.
    void WaitWhileBusy();

private:
    void RunHooks(Phase phase);

    std::shared_ptr<IClock> clock_;
    std::unique_ptr<World> world_;
    std::unique_ptr<TaskScheduler> tasks_;
    std::unique_ptr<TimerCore> timers_;
    std::unique_ptr<InvokeScheduler> invokes_;
    struct ServiceSlot { std::type_index type; std::shared_ptr<void> object; };
    std::vector<ServiceSlot> services_;
    TimeState time_;
    double lastClock_ = 0.0;
    double startClock_ = 0.0;
    double fixedAccumulator_ = 0.0;
    double frameStep_ = 0.0;
    bool quitRequested_ = false;
    bool shutDown_ = false;
    uint64_t runMaxFrames_ = 0, runFrames_ = 0;  // limits of the Run under way
    double runMaxSeconds_ = 0;
    struct Hook { int id; Phase phase; std::function<void()> fn; bool removed = false; };
    std::vector<Hook> hooks_;
    struct BusyWait { int id; std::function<bool(int)> wait; };
    std::vector<BusyWait> busyWaits_;
    bool waitForBackground_ = false;
    int nextHook_ = 1;
    Engine* previous_ = nullptr;
};

// Shorthands for the current engine's state.
inline TimeState& Time() { return Engine::Current().time(); }
inline World& CurrentWorld() { return Engine::Current().world(); }

}  // namespace engine
