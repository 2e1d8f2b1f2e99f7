#pragma once
// The one timer core behind every delayed or repeating call: timed calls by
// method name, the Lua bridges' delayed calls, the platform answers delivered
// on the next frame, the scripts' coroutine waits and the scheduler.
//
// The pass rule, for every user of the core:
//   - Run() is one pass. It fires the timers due at the pass's time: game
//     time ones, then unscaled, then frame-counted, each kind in due order
//     (ties: the order they were added).
//   - A timer added during a pass, by a callback, never fires in that pass,
//     even with a delay of 0; the next pass may fire it.
//   - A timer killed during a pass does not fire afterwards in it; its slot
//     is freed at the end of the pass, so indices do not move under a pass.
//   - A handle is an index into a flat array plus the slot's generation; a
//     killed or fired-once timer bumps the generation, so its old handles
//     go stale (Kill and IsAlive on them do nothing) and a reused slot is
//     never mistaken for the old timer.
//   - A repeating timer is re-armed before its callback runs, one period
//     after its due time (catching up to the pass's time at most once a
//     pass), so the callback may kill it.
//
// No Lua and no engine objects here: a time source per kind is handed in.
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

enum class TimeKind : uint8_t {
    Game,      // scaled game time (stops while paused or at time scale 0)
    Unscaled,  // real time of the frames, unaffected by the time scale
    Frames,    // the frame count: a delay of 1 is the next frame
};

struct TimerHandle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0: no timer
    explicit operator bool() const { return generation != 0; }
    bool operator==(const TimerHandle&) const = default;
};

class TimerCore {
public:
    using Callback = std::function<void()>;
    using TimeSource = std::function<double(TimeKind)>;

    struct Spec {
        double delay = 0.0;
        double repeat = 0.0;           // > 0: fires every `repeat` after the first
        const void* owner = nullptr;   // for KillOwner; any address
        TimeKind kind = TimeKind::Game;
    };

    explicit TimerCore(TimeSource now);

    TimerHandle Add(const Spec& spec, Callback callback);
    TimerHandle Add(double delay, Callback callback, const void* owner = nullptr, TimeKind kind = TimeKind::Game) {
        return Add(Spec{delay, 0.0, owner, kind}, std::move(callback));
    }
    // False when the handle was stale.
    bool Kill(TimerHandle handle);
    // Every timer of the owner; how many there were.
    size_t KillOwner(const void* owner);
    void KillAll();

    bool IsAlive(TimerHandle handle) const;
    // Seconds (or frames) until it is due; negative when overdue, 0 when stale.
    double Remaining(TimerHandle handle) const;
    size_t Count() const { return alive_; }
    size_t CountOwner(const void* owner) const;
    bool InPass() const { return inPass_; }

    void Run();

private:
    struct Slot {
        Callback callback;
        double due = 0.0;
        double repeat = 0.0;
        const void* owner = nullptr;
        uint64_t seq = 0;        // order added
        uint64_t firstPass = 0;  // the first pass that may fire it
        uint32_t generation = 1;
        TimeKind kind = TimeKind::Game;
        bool alive = false;
    };
    const Slot* Find(TimerHandle handle) const;
    void Release(uint32_t index);
    void Fire(uint32_t index, double now);

    TimeSource now_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> releaseAfterPass_;
    std::vector<uint32_t> due_;  // reused between passes
    uint64_t seq_ = 0;
    uint64_t pass_ = 0;  // passes started
    size_t alive_ = 0;
    bool inPass_ = false;
};

}  // namespace engine
