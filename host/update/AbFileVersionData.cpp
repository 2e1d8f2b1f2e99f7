/*
 * Keeps manifest entries in insertion order in a deque, with a hash index from key to position for
 * lookups. The index keys are views into the strings of the deque, so any step that copies or
 * shifts entries must end in Reindex, while appending needs just one new index entry.
 */
#include "host/update/AbFileVersionData.h"

namespace VeltoEngine {

// Copying index_ too would leave its views pointing into the strings of other.
AbFileVersionMap::AbFileVersionMap(const AbFileVersionMap& other) : entries_(other.entries_) { Reindex(); }

AbFileVersionMap& AbFileVersionMap::operator=(const AbFileVersionMap& other) {
    if (this != &other) {
        entries_ = other.entries_;
        Reindex();
    }
    return *this;
}

void AbFileVersionMap::Reindex() {
    index_.clear();
    index_.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
}

const AbFileVersionData* AbFileVersionMap::Find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

AbFileVersionData* AbFileVersionMap::Find(std::string_view key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

bool AbFileVersionMap::Add(std::string key, AbFileVersionData value) {
    if (index_.find(key) != index_.end()) return false;
    entries_.emplace_back(std::move(key), std::move(value));
    // key has been moved from by now, and the view must refer to the stored string anyway.
    index_.emplace(entries_.back().first, entries_.size() - 1);
    return true;
}

void AbFileVersionMap::Set(const std::string& key, AbFileVersionData value) {
    // Replacing only the value leaves the key string, its position and the index valid.
    if (auto* existing = Find(key)) {
        *existing = std::move(value);
        return;
    }
    Add(key, std::move(value));
}

bool AbFileVersionMap::Remove(std::string_view key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    // Erasing inside a deque moves its elements: the index is rebuilt.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
    Reindex();
    return true;
}

void AbFileVersionMap::clear() {
    entries_.clear();
    index_.clear();
}

}  // namespace VeltoEngine
