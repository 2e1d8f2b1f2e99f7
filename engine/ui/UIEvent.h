#pragma once
// A list of listeners called in the order added. Listeners may add or
// remove listeners (themselves included) while it is being raised; those
// changes take effect from the next raise.
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    int AddListener(Listener fn) {
        const int id = nextId_++;
        listeners_.push_back({id, std::move(fn)});
        return id;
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
    struct Entry { int id; Listener fn; };
    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

}  // namespace engine
