#pragma once
// One entry of the version manifest, and the map of entries by key that
// enumerates in the order keys were first added (the order they are written).
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace VeltoEngine {

class AbFileVersionData {
public:
    std::vector<uint8_t> md5;  // digest of the file as stored on the device
    uint32_t size = 0;         // bytes
    uint8_t downloaded = 0;    // 1: the writable copy came from the server

    bool operator==(const AbFileVersionData&) const = default;
};

class AbFileVersionMap {
public:
    using Entry = std::pair<std::string, AbFileVersionData>;

    AbFileVersionMap() = default;
    AbFileVersionMap(const AbFileVersionMap& other);
    AbFileVersionMap& operator=(const AbFileVersionMap& other);
    AbFileVersionMap(AbFileVersionMap&&) noexcept = default;
    AbFileVersionMap& operator=(AbFileVersionMap&&) noexcept = default;

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::deque<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::deque<Entry>::const_iterator end() const { return entries_.end(); }
    // Makes room for `count` keys in all (a parser knows how many follow).
    void reserve(size_t count) { index_.reserve(count); }

    bool ContainsKey(std::string_view key) const { return index_.find(key) != index_.end(); }
    const AbFileVersionData* Find(std::string_view key) const;
    AbFileVersionData* Find(std::string_view key);
    // Appends a new key; false (nothing changed) when it is already there.
    bool Add(std::string key, AbFileVersionData value);
    // Replaces the value of key in place, or appends it.
    void Set(const std::string& key, AbFileVersionData value);
    bool Remove(std::string_view key);
    void clear();

    bool operator==(const AbFileVersionMap& other) const { return entries_ == other.entries_; }

private:
    struct Hash {
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    void Reindex();
    // The deque keeps entries in place as it grows, so the index can point
    // at their keys instead of holding copies.
    std::deque<Entry> entries_;
    std::unordered_map<std::string_view, size_t, Hash> index_;
};

}  // namespace VeltoEngine
