#pragma once
// A list of listeners called in the order added. Listeners may add or
// remove listeners (themselves included) while it is being raised; those
// changes take effect from the next raise: a change makes a new list and a
// raise walks the one it began with, so raising allocates nothing. After them come the calls wired
// in the control's template, which get the event's value when it is a
// bool, int, float or string.
#include <cstddef>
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

private:
    struct Entry { int id; Listener fn; std::shared_ptr<const void> origin; };
    using List = std::vector<Entry>;

public:
    // Returns an id for RemoveListener. `origin` keeps what the listener
    // was made from (a script function), for removal by the same value.
    int AddListener(Listener fn, std::shared_ptr<const void> origin = {}) {
        const int id = nextId_++;
        auto next = listeners_ ? std::make_shared<List>(*listeners_) : std::make_shared<List>();
        next->push_back({id, std::move(fn), std::move(origin)});
        listeners_ = std::move(next);
        return id;
    }
    // Removes every listener whose origin satisfies pred; answers how many.
    template <class P>
    int RemoveListenersIf(P pred) {
        if (!listeners_) return 0;
        auto next = std::make_shared<List>();
        for (const auto& e : *listeners_)
            if (!pred(e.origin)) next->push_back(e);
        const int n = static_cast<int>(listeners_->size() - next->size());
        if (n > 0) listeners_ = std::move(next);
        return n;
    }
    bool RemoveListener(int id) {
        if (!listeners_) return false;
        for (size_t i = 0; i < listeners_->size(); ++i)
            if ((*listeners_)[i].id == id) {
                auto next = std::make_shared<List>(*listeners_);
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                listeners_ = std::move(next);
                return true;
            }
        return false;
    }
    void RemoveAllListeners() { listeners_.reset(); }
    int listenerCount() const { return listeners_ ? static_cast<int>(listeners_->size()) : 0; }

    // Wired in a template: kept by a copy of the control, pointed into the copy.
    std::vector<MethodCall> calls;

    void Invoke(Args... args) const {
        const std::shared_ptr<const List> list = listeners_;
        if (list)
            for (const auto& l : *list)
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

    std::shared_ptr<const List> listeners_;
    int nextId_ = 1;
};

}  // namespace engine
