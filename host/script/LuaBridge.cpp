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

void LuaBridge::Invoke(std::string_view name, std::span<const ScriptArg> args) { LuaHost::CallByName(name, args); }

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
    if (!_delayCalls) _delayCalls = std::make_unique<std::map<const void*, DelayCallItem>>();
    const void* key = KeyOf(owner);
    DelayCallItem& item = (*_delayCalls)[key];
    item.time = engine::Time().time + static_cast<double>(delay);
    item.call = std::move(call);
    item.serial = ++delaySerial_;
    item.owner = key == this ? nullptr : std::move(owner.hold);
}

void LuaBridge::StopDelayCall(DelayCallOwner owner) {
    if (_delayCalls) _delayCalls->erase(KeyOf(owner));
}

bool LuaBridge::HasDelayCall(DelayCallOwner owner) const {
    return _delayCalls && _delayCalls->count(KeyOf(owner)) != 0;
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
// or destroy the bridge. So the due calls are taken first, each is checked
// again just before it runs (stopped or replaced since: skipped), and an
// item leaves the map before its callback runs, so a call the callback
// schedules for the same owner stays pending.
void LuaBridge::RunDelayCalls() {
    if (!_delayCalls || _delayCalls->empty()) return;
    const double now = engine::Time().time;
    std::vector<std::pair<const void*, uint64_t>> due;
    for (const auto& [key, item] : *_delayCalls)
        if (item.time <= now) due.emplace_back(key, item.serial);
    if (due.empty()) return;

    // The bridge stays in memory for the pass even if a callback destroys it.
    std::shared_ptr<engine::Component> keep = shared_from_this();
    for (const auto& [key, serial] : due) {
        if (IsDestroyed() || !_delayCalls) return;
        auto it = _delayCalls->find(key);
        if (it == _delayCalls->end() || it->second.serial != serial) continue;
        delayCallFunc call = std::move(it->second.call);
        _delayCalls->erase(it);
        call();
    }
}

// Pending calls die with the bridge.
void LuaBridge::OnDestroy() { _delayCalls.reset(); }
