#pragma once
// Timed calls by method name on game time: Invoke(name, delay),
// InvokeRepeating(name, delay, rate), cancel by name. The timers are the
// engine's timer core (TimerCore.h states the pass rule); this keeps which
// timer is whose call by name.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TimerCore.h"

namespace engine {

class InvokeScheduler {
public:
    explicit InvokeScheduler(TimerCore& timers) : timers_(timers) {}
    ~InvokeScheduler();

    // rate <= 0: once. The call fires while the target's object is
    // inactive too (frame tasks, by contrast, end on deactivation); a
    // destroyed target ends it.
    void Add(Component* target, const std::string& method, double delay, double rate);
    void Cancel(const Component* target, const std::string& method);  // empty: all of target's
    bool IsPending(const Component* target, const std::string& method) const;
    size_t Count() const;

private:
    struct Entry {
        TimerHandle timer;
        const Component* key;
        std::string method;
    };
    void Prune() const;

    TimerCore& timers_;
    mutable std::vector<Entry> entries_;
};

}  // namespace engine
