/*
 * Turns calls by method name into timers of a shared timer core. Add starts a timer and records
 * its handle beside the target and method name, and Cancel and IsPending search those records. The
 * core doesn't report back when a timer ends, so the records go stale and are pruned on later
 * calls.
 */
#include "engine/core/InvokeScheduler.h"

#include <algorithm>
#include <memory>

#include "engine/core/GameObject.h"

namespace engine {

InvokeScheduler::~InvokeScheduler() {
    for (const Entry& e : entries_) timers_.Kill(e.timer);
}

void InvokeScheduler::Prune() const {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [this](const Entry& e) { return !timers_.IsAlive(e.timer); }),
                   entries_.end());
}

void InvokeScheduler::Add(Component* target, const std::string& method, double delay, double rate) {
    Prune();
    // The callback needs its own handle to kill itself, but the handle exists only once timers.Add
    // returns, so both share this cell, filled in afterwards.
    auto self = std::make_shared<TimerHandle>();
    TimerCore::Spec spec;
    spec.delay = delay;
    spec.repeat = rate > 0 ? rate : 0.0;
    spec.owner = target;
    TimerCore& timers = timers_;
    *self = timers.Add(spec, [ref = target->RefAs<Component>(), method, self, &timers] {
        Component* c = ref.get();
        if (!c) {
            timers.Kill(*self);
            return;
        }
        // Fires on inactive objects too (a component that shows its object
        // again after a delay relies on it); destroyed ones are gone above.
        if (c->gameObject() && !c->IsDestroyed()) c->CallMethod(method);
    });
    entries_.push_back({*self, target, method});
}

void InvokeScheduler::Cancel(const Component* target, const std::string& method) {
    // Kill leaves entries_ untouched, so the loop is safe; Prune then drops the records.
    for (const Entry& e : entries_)
        if (e.key == target && (method.empty() || e.method == method)) timers_.Kill(e.timer);
    Prune();
}

bool InvokeScheduler::IsPending(const Component* target, const std::string& method) const {
    // A one-shot timer is released before its callback runs, so a method asking about its own call
    // finds it no longer pending.
    Prune();
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.key == target && (method.empty() || e.method == method);
    });
}

size_t InvokeScheduler::Count() const {
    Prune();
    return entries_.size();
}

}  // namespace engine
