/*
 * Runs queued jobs on a fixed set of threads that share one deque under one mutex. Post and
 * Withdraw edit the queue, Work takes from its front, and Recount passes changes in the amount of
 * work to the process-wide counter.
 */
#include "host/update/DownloadPool.h"

#include <algorithm>

#include "engine/core/BackgroundWork.h"

namespace VeltoEngine {

DownloadPool::DownloadPool(int workers) {
    const int n = std::max(1, workers);
    threads_.reserve(n);
    for (int i = 0; i < n; ++i) threads_.emplace_back([this] { Work(); });
}

DownloadPool::~DownloadPool() {
    std::deque<Job> left;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        left.swap(queue_);
        Recount();
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
    // Runs on the destroying thread, after the join and outside the lock.
    for (auto& job : left) job.fn(true);
}

uint64_t DownloadPool::Post(std::function<void(bool)> job, bool front) {
    uint64_t id;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        id = nextId_++;
        if (front) queue_.push_front({id, std::move(job)});
        else queue_.push_back({id, std::move(job)});
        Recount();
    }
    cv_.notify_one();
    return id;
}

bool DownloadPool::Withdraw(uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(queue_.begin(), queue_.end(), [id](const Job& j) { return j.id == id; });
    if (it == queue_.end()) return false;
    queue_.erase(it);
    Recount();
    return true;
}

void DownloadPool::SetPaused(bool paused) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paused_ = paused;
        Recount();
    }
    cv_.notify_all();
}

void DownloadPool::Work() {
    for (;;) {
        std::function<void(bool)> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cv_.wait(lock, [this] { return stopping_ || (!paused_ && !queue_.empty()); });
            if (stopping_) return;
            job = std::move(queue_.front().fn);
            queue_.pop_front();
            // Needs no Recount: the job only moves from queued to running, so 1 running plus 3
            // queued becomes 2 plus 2.
            ++running_;
        }
        // Called without the lock, so a job may itself call Post.
        job(false);
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        Recount();
    }
}

void DownloadPool::Recount() {
    // With 2 running and 5 queued the count is 7; pausing makes it 2, so Add receives -5.
    const int64_t want = running_ + (paused_ || stopping_ ? 0 : static_cast<int64_t>(queue_.size()));
    engine::BackgroundWork::Add(want - counted_);
    counted_ = want;
}

}  // namespace VeltoEngine
