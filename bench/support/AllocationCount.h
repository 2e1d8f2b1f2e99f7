#pragma once
// Heap allocations counted while counting is on, for the benchmarks whose
// goal is "no allocation per frame". Linking AllocationCount.cpp into the
// binary replaces the global operator new and delete (plain and
// over-aligned) with counting ones over malloc and free.
#include <atomic>

namespace velto_bench {

extern std::atomic<bool> g_countAllocations;
extern std::atomic<long long> g_allocations;

// Allocations made so far while counting was on.
inline long long Allocations() { return g_allocations.load(std::memory_order_relaxed); }
inline void CountAllocations(bool on) { g_countAllocations.store(on, std::memory_order_relaxed); }

}  // namespace velto_bench
