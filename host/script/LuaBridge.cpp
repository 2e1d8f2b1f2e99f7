#include "host/script/LuaBridge.h"

#include <utility>

#include "engine/core/Engine.h"
#include "host/script/LuaHost.h"

// Held while the call waits, so no later object takes the address.
DelayCallOwner::DelayCallOwner(engine::Component* c) {
    if (!c) return;
    key = c;
    destroyed = [ref = c->RefAs<engine::Component>()] { return !ref; };
    hold = c->shared_from_this();
}

DelayCallOwner::DelayCallOwner(engine::GameObject* o) {
    if (!o) return;
    key = o;
    destroyed = [ref = o->ref()] { return !ref; };
    hold = o->shared_from_this();
}

void LuaBridge::SetEnabledUpdatePerSecond(bool on) {
    _perSecondOn = on;
    _updateTime = on ? engine::Time().fixedTime : 0.0;
}

const void* LuaBridge::KeyOf(const DelayCallOwner& owner) const {
    if (!owner.key || (owner.destroyed && owner.destroyed())) return this;
    return owner.key;
}

void LuaBridge::DelayCall(float delay, delayCallFunc call, DelayCallOwner owner) {
    if (!call) return;
    if (!_delayTimers)
        _delayTimers = std::make_unique<engine::TimerCore>([](engine::TimeKind) { return engine::Time().time; });
    const void* key = KeyOf(owner);
    PendingCall& pending = _delayCalls[key];
    _delayTimers->Kill(pending.timer);  // a newer request replaces the pending one
    pending.owner = key == this ? nullptr : std::move(owner.hold);
    // The call leaves the table before it runs, so a call it schedules for
    // the same owner stays pending.
    pending.timer = _delayTimers->Add(static_cast<double>(delay), [this, key, call = std::move(call)] {
        if (IsDestroyed()) return;  // destroyed by an earlier call of the pass
        _delayCalls.erase(key);
        call();
    });
}

void LuaBridge::StopDelayCall(DelayCallOwner owner) {
    auto it = _delayCalls.find(KeyOf(owner));
    if (it == _delayCalls.end()) return;
    _delayTimers->Kill(it->second.timer);
    _delayCalls.erase(it);
}

bool LuaBridge::HasDelayCall(DelayCallOwner owner) const {
    return _delayCalls.count(KeyOf(owner)) != 0;
}

void LuaBridge::Update() {
    if (EnabledUpdate) LuaUpdate();
    if (IsDestroyed()) return;
    RunDelayCalls();
}

void LuaBridge::FixedUpdate() {
    if (EnabledFixedUpdate) LuaFixedUpdate();
    if (IsDestroyed() || !_perSecondOn) return;
    const double now = engine::Time().fixedTime;
    if (now - _updateTime >= 1.0 - 1e-9) {
        _updateTime = now;
        LuaUpdatePerSecond();
    }
}

// Callbacks may schedule or stop calls of any owner, their own included,
// or destroy the bridge: the bridge stays in memory for the pass, and its
// destruction kills the timers still to come in it.
void LuaBridge::RunDelayCalls() {
    if (!_delayTimers || _delayTimers->Count() == 0) return;
    std::shared_ptr<engine::Component> keep = shared_from_this();
    _delayTimers->Run();
}

// Pending calls die with the bridge.
void LuaBridge::OnDestroy() {
    if (_delayTimers) _delayTimers->KillAll();
    _delayCalls.clear();
}
