/*
 * Hands manifest snapshots to one worker thread through a single slot guarded by the mutex. Submit
 * fills the slot and wakes Work, which empties it and writes with the lock released, so a Submit
 * need not wait for the disk. Idle and Wait look at both the slot and the write under way.
 */
#include "host/update/ManifestWriter.h"

#include "engine/core/BackgroundWork.h"
#include "engine/files/AtomicFile.h"

namespace VeltoEngine {

ManifestWriter::ManifestWriter(std::string path) : path_(std::move(path)), thread_([this] { Work(); }) {}

ManifestWriter::~ManifestWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void ManifestWriter::Submit(std::vector<uint8_t> bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = std::move(bytes);
        Recount();
    }
    cv_.notify_all();
}

bool ManifestWriter::Idle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !pending_ && !writing_;
}

void ManifestWriter::Wait() const {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !writing_; });
}

std::string ManifestWriter::Error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

void ManifestWriter::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return stopping_ || pending_; });
        // The slot decides, not the stop flag, so a snapshot still waiting at destruction is
        // written first.
        if (!pending_) return;  // stopping with nothing left
        std::vector<uint8_t> bytes = std::move(*pending_);
        pending_.reset();
        writing_ = true;
        lock.unlock();
        std::string why;
        const bool ok = engine::WriteFileAtomic(path_, std::span<const uint8_t>(bytes), &why);
        lock.lock();
        writing_ = false;
        if (!ok && error_.empty()) error_ = why.empty() ? "cannot write " + path_ : why;
        Recount();
        if (!pending_) idle_.notify_all();
    }
}

void ManifestWriter::Recount() {
    const int64_t want = pending_ || writing_ ? 1 : 0;
    // Only the change is added: a Submit during a write keeps the count at 1 and adds 0; finishing
    // with an empty slot adds -1.
    engine::BackgroundWork::Add(want - counted_);
    counted_ = want;
}

}  // namespace VeltoEngine
