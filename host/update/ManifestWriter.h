#pragma once
// Writes the local manifest off the main thread while an update installs
// files: each Submit replaces the snapshot still waiting, and one worker
// writes the latest through a synced temporary file and a rename. A
// snapshot is taken after the files it names are in place, so whatever
// lands on disk never names a file that is not there; a crash loses at most
// the snapshots not yet written, whose files are then fetched again.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace VeltoEngine {

class ManifestWriter {
public:
    explicit ManifestWriter(std::string path);
    // Writes what is still waiting, then stops the worker.
    ~ManifestWriter();
    ManifestWriter(const ManifestWriter&) = delete;
    ManifestWriter& operator=(const ManifestWriter&) = delete;

    void Submit(std::vector<uint8_t> bytes);
    // True once every submitted snapshot is written (or failed).
    bool Idle() const;
    // Blocks until Idle().
    void Wait() const;
    // The first write failure, empty while none.
    std::string Error() const;

private:
    void Work();
    // Counts a write waiting or under way as background work. Under the lock.
    void Recount();
    const std::string path_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    mutable std::condition_variable idle_;
    std::optional<std::vector<uint8_t>> pending_;
    bool writing_ = false;
    int64_t counted_ = 0;
    bool stopping_ = false;
    std::string error_;
    std::thread thread_;
};

}  // namespace VeltoEngine
