#include "engine/core/InvokeScheduler.h"

#include "engine/core/GameObject.h"

#include <algorithm>

namespace engine {

void InvokeScheduler::Add(Component* target, const std::string& method, double due, double rate) {
    entries_.push_back({target->RefAs<Component>(), target, method, due, rate, ++seq_});
}

void InvokeScheduler::Cancel(const Component* target, const std::string& method) {
    for (auto& e : entries_)
        if (e.key == target && (method.empty() || e.method == method)) e.cancelled = true;
}

bool InvokeScheduler::IsPending(const Component* target, const std::string& method) const {
    for (auto& e : entries_)
        if (!e.cancelled && e.key == target && (method.empty() || e.method == method)) return true;
    return false;
}

size_t InvokeScheduler::Count() const {
    size_t n = 0;
    for (auto& e : entries_) n += e.cancelled ? 0 : 1;
    return n;
}

void InvokeScheduler::Run(double now) {
    const uint64_t passLimit = seq_;  // calls added during the pass wait
    // Fire in due order; index loop since callbacks may append.
    std::vector<size_t> due;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].cancelled && entries_[i].seq <= passLimit && entries_[i].due <= now + 1e-9) due.push_back(i);
    std::stable_sort(due.begin(), due.end(), [this](size_t a, size_t b) { return entries_[a].due < entries_[b].due; });
    for (size_t i : due) {
        if (entries_[i].cancelled) continue;
        Component* c = entries_[i].target.get();
        if (!c) { entries_[i].cancelled = true; continue; }
        std::string method = entries_[i].method;
        if (entries_[i].rate > 0) {
            // Catch up at most to now, then arm for the next period.
            while (entries_[i].due <= now + 1e-9) entries_[i].due += entries_[i].rate;
        } else {
            entries_[i].cancelled = true;
        }
        if (c->gameObject() && c->gameObject()->activeInHierarchy()) c->CallMethod(method);
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.cancelled || !e.target; }),
                   entries_.end());
}

}  // namespace engine
