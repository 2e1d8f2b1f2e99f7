#pragma once
// Faults of the file layer for update tests: a disk that fills up at a
// chosen step or after so many bytes, and the rule that picks the step (also
// used by the runner that kills `velto run` at a step).
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/files/OutputFile.h"

namespace velto_test {

// The nth event of `step` on a file whose target ends with `suffix`.
struct FileFaultRule {
    engine::FileStep step = engine::FileStep::Write;
    std::string suffix;  // empty: any file
    int nth = 1;

    bool Matches(const engine::FileEvent& e) const {
        const std::string target = e.target.string();
        return e.step == step && target.size() >= suffix.size() &&
               target.compare(target.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
};

// A disk that fills up: at the event a rule picks (that step fails), or
// once a number of bytes went in (that write goes in short). From then on
// every write fails, as on a full disk, until Free() or the end of the scope.
class FullDisk {
public:
    explicit FullDisk(FileFaultRule rule) : rule_(std::move(rule)) { Install(); }
    explicit FullDisk(uint64_t freeBytes) : freeBytes_(freeBytes) { Install(); }
    ~FullDisk() { Free(); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool full() const { return full_; }
    void Free() { engine::SetFileFaultHook(nullptr); }

private:
    void Install() {
        engine::SetFileFaultHook([this](const engine::FileEvent& e) { return Answer(e); });
    }
    // The layer calls the hook one event at a time.
    engine::FileFault Answer(const engine::FileEvent& e) {
        if (full_) return {e.step == engine::FileStep::Write, 0};
        if (freeBytes_) {
            if (e.step != engine::FileStep::Write) return {};
            if (e.size <= *freeBytes_) {
                *freeBytes_ -= e.size;
                return {};
            }
            full_ = true;
            return {true, static_cast<size_t>(*freeBytes_)};
        }
        if (!rule_.Matches(e) || ++seen_ < rule_.nth) return {};
        full_ = true;
        return {true, 0};
    }

    FileFaultRule rule_;
    std::optional<uint64_t> freeBytes_;
    int seen_ = 0;
    std::atomic<bool> full_{false};
};

}  // namespace velto_test
