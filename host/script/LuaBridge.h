#pragma once
// The component through which Lua gets per-frame, per-physics-step and
// per-second calls, and schedules delayed calls (at most one pending per
// owner). The scene and UI bridges derive from it and override the hooks.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TimerCore.h"

// Who a delayed call belongs to: an address (the owner's identity) and,
// when the owner can die, how to tell. An owner without a key, or a dead
// one, means the bridge itself.
struct DelayCallOwner {
    const void* key = nullptr;
    std::function<bool()> destroyed;
    // Kept with the pending call, so the key cannot be reused by another
    // owner meanwhile (a script's table, say).
    std::shared_ptr<void> hold;

    DelayCallOwner() = default;
    DelayCallOwner(std::nullptr_t) {}
    explicit DelayCallOwner(const void* k, std::function<bool()> isDestroyed = {})
        : key(k), destroyed(std::move(isDestroyed)) {}
    DelayCallOwner(engine::Component* c);
    DelayCallOwner(engine::GameObject* o);
};

class LuaBridge : public engine::Component {
public:
    using delayCallFunc = std::function<void()>;

    bool EnabledFixedUpdate = false;
    bool EnabledUpdate = false;

    bool EnabledUpdatePerSecond() const { return _perSecondOn; }
    void SetEnabledUpdatePerSecond(bool on);

    void DelayCall(float delay, delayCallFunc call, DelayCallOwner owner = {});
    void StopDelayCall(DelayCallOwner owner = {});
    // Pending delayed calls (tests and diagnostics).
    size_t DelayCallCount() const { return _delayCalls.size(); }
    bool HasDelayCall(DelayCallOwner owner = {}) const;

    virtual void LuaUpdate() {}
    virtual void LuaFixedUpdate() {}
    virtual void LuaUpdatePerSecond() {}

    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // Fixed-step time of the last per-second call (meaningful while it is on).
    double UpdateTime() const { return _updateTime; }

private:
    const void* KeyOf(const DelayCallOwner& owner) const;
    void RunDelayCalls();

    double _updateTime = 0.0;
    // Whether the per-second call is on: a switch-on at fixed-step time 0
    // must count, so the time alone cannot say.
    bool _perSecondOn = false;
    // One pending call per owner, on the bridge's own timers (run in its
    // Update, after LuaUpdate; the pass rule is the timer core's).
    struct PendingCall {
        engine::TimerHandle timer;
        std::shared_ptr<void> owner;  // keeps the owner's address from reuse
    };
    std::map<const void*, PendingCall> _delayCalls;
    std::unique_ptr<engine::TimerCore> _delayTimers;
};
