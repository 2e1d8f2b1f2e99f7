#include "host/update/AbFileVersionData.h"

namespace VeltoEngine {

const AbFileVersionData* AbFileVersionMap::Find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

AbFileVersionData* AbFileVersionMap::Find(std::string_view key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

bool AbFileVersionMap::Add(std::string key, AbFileVersionData value) {
    auto [it, inserted] = index_.try_emplace(key, entries_.size());
    if (!inserted) return false;
    entries_.emplace_back(std::move(key), std::move(value));
    return true;
}

void AbFileVersionMap::Set(const std::string& key, AbFileVersionData value) {
    if (auto* existing = Find(key)) {
        *existing = std::move(value);
        return;
    }
    Add(key, std::move(value));
}

bool AbFileVersionMap::Remove(std::string_view key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    const size_t at = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& [k, i] : index_)
        if (i > at) --i;
    return true;
}

void AbFileVersionMap::clear() {
    entries_.clear();
    index_.clear();
}

}  // namespace VeltoEngine
