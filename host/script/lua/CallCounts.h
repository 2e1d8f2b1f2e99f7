#pragma once
// How often each Lua-visible operation ran, kept for the whole process:
// every bound function counts its calls from Lua, and every Lua function
// the host holds counts its calls back into Lua under the operation that
// handed it over (AddListener, a handler property, a timer's callback).
// A count is one plain increment on the bound function's record, so the
// counting is always on; `velto run --call-counts FILE` writes them out.
//
// Records are found by the operation's qualified name ("SoundManager.PlayMusic"),
// so every state registering the same class shares one record per name.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lua {

struct OpCount {
    std::string name;  // "Class.Op" ("callback" for host functions pushed as values)
    std::string cls;   // the class's Lua name, empty when not a class member
    std::string op;
    std::atomic<std::uint64_t> calls{0};
    std::atomic<std::uint64_t> callbacks{0};
};

// The record of a name, made on first use; it lives as long as the process.
OpCount& CountFor(std::string_view qualified, std::string_view cls = {}, std::string_view op = {});
// Every record made so far.
std::vector<const OpCount*> AllCounts();
// Sets every count back to zero (tests).
void ResetCounts();

// One more, without a locked instruction: the states run on one thread, and
// the relaxed atomic only keeps a stray second thread from being undefined.
inline void Bump(std::atomic<std::uint64_t>& c) {
    c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

}  // namespace lua
