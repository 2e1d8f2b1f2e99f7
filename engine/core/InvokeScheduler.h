#pragma once
// Timed calls by method name on game time: Invoke(name, delay),
// InvokeRepeating(name, delay, rate), cancel by name. Removal is deferred to
// the end of a pass and calls added during a pass do not fire in it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class InvokeScheduler {
public:
    void Add(Component* target, const std::string& method, double due, double rate);
    void Cancel(const Component* target, const std::string& method);  // empty: all of target's
    bool IsPending(const Component* target, const std::string& method) const;
    // Fires every call due at or before now.
    void Run(double now);
    size_t Count() const;

private:
    struct Entry {
        Ref<Component> target;
        const Component* key;
        std::string method;
        double due;
        double rate;  // <= 0: once
        uint64_t seq;
        bool cancelled = false;
    };
    std::vector<Entry> entries_;
    uint64_t seq_ = 0;
};

}  // namespace engine
