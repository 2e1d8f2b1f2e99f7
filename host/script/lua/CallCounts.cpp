/*
 * Hands out one counter record per qualified name from a single store. The mutex guards making,
 * listing and resetting records, while holders of a record bump its atomics without it.
 */
#include "host/script/lua/CallCounts.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace lua {
namespace {

struct Store {
    std::mutex mutex;
    std::deque<OpCount> records;  // stable addresses
    std::unordered_map<std::string, OpCount*> byName;
};

Store& TheStore() {
    static Store* store = new Store;  // never freed: bound functions may outlive static destruction
    return *store;
}

}  // namespace

// The class and op are stored only when the name is new; later calls with the same name get the
// existing record unchanged.
OpCount& CountFor(std::string_view qualified, std::string_view cls, std::string_view op) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    std::string key(qualified);
    if (auto it = s.byName.find(key); it != s.byName.end()) return *it->second;
    OpCount& r = s.records.emplace_back();
    r.name = key;
    r.cls = std::string(cls);
    r.op = std::string(op);
    s.byName.emplace(std::move(key), &r);
    return r;
}

std::vector<const OpCount*> AllCounts() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    std::vector<const OpCount*> out;
    out.reserve(s.records.size());
    for (const OpCount& r : s.records) out.push_back(&r);
    return out;
}

// Zeroes the numbers but keeps the records, so references already handed out stay valid.
void ResetCounts() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    for (OpCount& r : s.records) {
        r.calls.store(0, std::memory_order_relaxed);
        r.callbacks.store(0, std::memory_order_relaxed);
    }
}

}  // namespace lua
