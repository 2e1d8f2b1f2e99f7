/*
 * Keeps one process-wide count behind a mutex; a nonzero Add wakes the threads sleeping in
 * WaitIdle so they test it again.
 */
#include "engine/core/BackgroundWork.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace engine {
namespace {
std::mutex g_mutex;
std::condition_variable g_changed;
int64_t g_count = 0;
}  // namespace

void BackgroundWork::Add(int64_t n) {
    if (n == 0) return;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_count += n;
    }
    g_changed.notify_all();
}

int64_t BackgroundWork::Count() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_count;
}

bool BackgroundWork::WaitIdle(int maxMillis) {
    std::unique_lock<std::mutex> lock(g_mutex);
    // A limit of zero or less still tests the count once, so it acts as a look without sleeping.
    return g_changed.wait_for(lock, std::chrono::milliseconds(maxMillis > 0 ? maxMillis : 0),
                              [] { return g_count <= 0; });
}

}  // namespace engine
