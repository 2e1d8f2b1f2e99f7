#pragma once
// A list of listeners called in the order added. Listeners may add or
// remove listeners (themselves included) while it is being raised; those
// changes take effect from the next raise. After them come the calls wired
// in the control's template, which get the event's value when it is a
// bool, int, float or string.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/MethodCall.h"

namespace engine {

template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener. `origin` keeps what the listener
    // was made from (a script function), for removal by the same value.
    int AddListener(Listener fn, std::shared_ptr<const void> origin = {}) {
        const int id = nextId_++;
        listeners_.push_back({id, std::move(fn), std::move(origin)});
        return id;
    }
    // Removes every listener whose origin satisfies pred; answers how many.
    template <class P>
    int RemoveListenersIf(P pred) {
        int n = 0;
        for (auto it = listeners_.begin(); it != listeners_.end();)
            if (pred(it->origin)) {
                it = listeners_.erase(it);
                ++n;
            } else {
                ++it;
            }
        return n;
    }
    bool RemoveListener(int id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->id == id) {
                listeners_.erase(it);
                return true;
            }
        return false;
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    // Wired in a template: kept by a copy of the control, pointed into the copy.
    std::vector<MethodCall> calls;

    void Invoke(Args... args) const {
        auto copy = listeners_;
        for (auto& l : copy)
            if (l.fn) l.fn(args...);
        if (calls.empty()) return;
        const MethodArg arg = ArgOf(args...);
        const auto wired = calls;
        for (const auto& c : wired) c.Invoke(arg);
    }

private:
    static MethodArg ArgOf() { return {}; }
    template <class V>
    static MethodArg ArgOf(const V& v) {
        using D = std::decay_t<V>;
        if constexpr (std::is_same_v<D, bool> || std::is_same_v<D, int> || std::is_same_v<D, float> ||
                      std::is_same_v<D, std::string>)
            return MethodArg(v);
        else
            return {};
    }
    template <class V, class W, class... R>
    static MethodArg ArgOf(const V&, const W&, const R&...) { return {}; }

    struct Entry { int id; Listener fn; std::shared_ptr<const void> origin; };
    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

}  // namespace engine
