#include "bench/support/AllocationCount.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace velto_bench {

std::atomic<bool> g_countAllocations{false};
std::atomic<long long> g_allocations{0};

}  // namespace velto_bench

namespace {

void Count() {
    if (velto_bench::g_countAllocations.load(std::memory_order_relaxed))
        velto_bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// The replaced pair below is malloc and free underneath; GCC cannot see
// that new and delete match.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
    Count();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Over-aligned types (a tween's record is one cache line) come through these.
void* operator new(std::size_t n, std::align_val_t a) {
    Count();
    const std::size_t align = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(align, (std::max<std::size_t>(n, 1) + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
