#pragma once
// The one way bytes reach disk: every write, sync and rename of a file the
// engine or the host makes goes through here (the atomic writer, the update's
// staging files, resumable downloads, the manifest). That makes the whole
// write path answerable to one fault hook, so tests can fill the disk at any
// write or stop the process at any step and see what is left on disk.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace engine {

enum class FileStep {
    Write,    // before bytes go in
    Wrote,    // after they went in (also after a short write)
    Sync,     // before the file's data is pushed to the disk
    Rename,   // before `file` is renamed to `target`
    Renamed,  // after
};

struct FileEvent {
    FileStep step;
    // The file being made: the destination of a rename, or the file a
    // temporary or staging file will become (the file itself otherwise).
    const std::filesystem::path& target;
    // The file written, synced or renamed.
    const std::filesystem::path& file;
    uint64_t offset;  // Write, Wrote: bytes in the file before this write
    size_t size;      // Write: bytes asked for; Wrote: bytes that went in
};

// What a step does: goes on, or fails as a full disk would (ENOSPC). A
// failing Write first puts `allow` of its bytes in the file (capped at the
// size), which is a short write. Wrote and Renamed cannot fail.
struct FileFault {
    bool fail = false;
    size_t allow = 0;
};
using FileFaultHook = std::function<FileFault(const FileEvent& event)>;
// For tests: one hook for the whole process, called from whichever thread
// writes (one call at a time); none to take it away.
void SetFileFaultHook(FileFaultHook hook);

// A file opened for writing. Unbuffered: what Write accepted is in the file,
// so a process that dies leaves exactly the bytes written so far.
class OutputFile {
public:
    enum class Mode { Replace, Append };

    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or truncates (Replace), or opens at its end (Append). `target`
    // is what the hook is told the file becomes; empty: the file itself.
    bool Open(const std::filesystem::path& file, Mode mode, std::string* error = nullptr,
              const std::filesystem::path& target = {});
    // All of the bytes, or false with the reason (errno is kept). After a
    // short write size() counts the bytes that went in.
    bool Write(const void* data, size_t size, std::string* error = nullptr);
    bool Write(std::span<const uint8_t> bytes, std::string* error = nullptr) {
        return Write(bytes.data(), bytes.size(), error);
    }
    bool Sync(std::string* error = nullptr);
    bool Close(std::string* error = nullptr);

    bool IsOpen() const { return fd_ >= 0; }
    // The file's length: what it held when opened to append, plus what went in.
    uint64_t size() const { return size_; }
    const std::filesystem::path& path() const { return file_; }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    std::filesystem::path file_;
    std::filesystem::path target_;
};

// Renames `from` over `to` (same file system), through the hook.
bool RenameFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error = nullptr);
// Pushes a closed file's data to the disk; `target` as for OutputFile::Open.
bool SyncFile(const std::filesystem::path& file, std::string* error = nullptr,
              const std::filesystem::path& target = {});

}  // namespace engine
