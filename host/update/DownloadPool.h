#pragma once
// A fixed set of worker threads for content downloads: jobs run in the order
// they were queued, as many at once as there are workers. Workers take the
// next job themselves, so a file finishing never waits for the main thread
// to start the next one. Paused, the pool starts nothing new; running jobs
// go on to their end. Every job runs exactly once: with `cancelled` true
// when the pool is destroyed before it started, so its owner always learns
// that it ended.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace VeltoEngine {

class DownloadPool {
public:
    explicit DownloadPool(int workers);
    // Runs the jobs not yet started as cancelled and joins the workers.
    ~DownloadPool();
    DownloadPool(const DownloadPool&) = delete;
    DownloadPool& operator=(const DownloadPool&) = delete;

    // Queues a job; gives its id. `front` puts it before every queued job.
    uint64_t Post(std::function<void(bool cancelled)> job, bool front = false);
    // Removes a job that has not started (it will not run at all); false
    // when it runs or ran.
    bool Withdraw(uint64_t id);
    void SetPaused(bool paused);
    int workers() const { return static_cast<int>(threads_.size()); }

private:
    void Work();
    // Keeps the process-wide background count at the jobs running plus
    // those queued to run (not while paused). Called under the lock.
    void Recount();
    struct Job {
        uint64_t id;
        std::function<void(bool)> fn;
    };
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job> queue_;
    std::vector<std::thread> threads_;
    uint64_t nextId_ = 1;
    bool paused_ = false;
    bool stopping_ = false;
    int running_ = 0;
    int64_t counted_ = 0;
};

}  // namespace VeltoEngine
