#pragma once
// Every write that replaces a file goes through here: the bytes go to a
// temporary file in the same folder, are flushed to disk, and the temporary
// file is renamed over the target. A crash or a failed write leaves the old
// file whole.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/files/OutputFile.h"

namespace engine {

// Writes `bytes` to `path` atomically, creating parent folders. On failure
// the old file is untouched, `error` says why, and false is returned.
bool WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                     std::string* error = nullptr);
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view text, std::string* error = nullptr);

// Streaming form for large files: Write chunks, then Commit. Destroying an
// uncommitted writer removes its temporary file.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& tempPath() const { return temp_; }
    uint64_t bytesWritten() const { return written_; }

    bool Write(const void* data, size_t size);
    bool Write(std::span<const uint8_t> bytes) { return Write(bytes.data(), bytes.size()); }
    // Flushes, syncs and renames over the target. After it the writer is done.
    bool Commit();
    // Drops the temporary file; the target keeps its old content.
    void Abort();

private:
    void Fail(std::string why);
    std::filesystem::path target_;
    std::filesystem::path temp_;
    OutputFile file_;
    uint64_t written_ = 0;
    bool ok_ = true;
    bool done_ = false;
    std::string error_;
};

// Removes the temporary files that writers of `target` left behind when
// their process died before Commit (those of live processes stay).
void RemoveStaleTemporaries(const std::filesystem::path& target);

// Fault injection in its simplest form: when the hook answers true for a
// target, every write and rename of it fails as a full disk would (ENOSPC).
// It takes the place of any SetFileFaultHook hook (OutputFile.h).
using WriteFaultHook = std::function<bool(const std::filesystem::path& target)>;
void SetWriteFaultHook(WriteFaultHook hook);

}  // namespace engine
