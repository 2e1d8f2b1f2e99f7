#pragma once
// A list of listeners called in the order added. Listeners may add or
// remove listeners (themselves included) while it is being raised; those
// changes take effect from the next raise.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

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

    void Invoke(Args... args) const {
        auto copy = listeners_;
        for (auto& l : copy)
            if (l.fn) l.fn(args...);
    }

private:
    struct Entry { int id; Listener fn; std::shared_ptr<const void> origin; };
    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

}  // namespace engine
