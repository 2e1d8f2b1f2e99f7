/*
 * Writes, syncs and renames files with direct system calls, asking an optional process-wide hook
 * before each of these steps and telling it after a write or rename. Ask is the single way to the
 * hook; a fault it returns is turned into an ENOSPC failure by the calling step. Fail leaves errno
 * set to the cause, which callers may read after a false result.
 */
#include "engine/files/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace engine {
namespace fs = std::filesystem;

namespace {
std::mutex g_hookMutex;
FileFaultHook g_hook;
std::atomic<bool> g_hooked{false};

FileFault Ask(FileStep step, const fs::path& target, const fs::path& file, uint64_t offset = 0, size_t size = 0) {
    // The atomic flag spares writers the mutex while no hook is set. The hook is tested again
    // under the lock because it may be removed in between. The lock stays held during the call, so
    // a hook must not write through these functions or replace itself: the mutex is not recursive.
    if (!g_hooked.load(std::memory_order_acquire)) return {};
    std::lock_guard lock(g_hookMutex);
    if (!g_hook) return {};
    return g_hook(FileEvent{step, target.empty() ? file : target, file, offset, size});
}

bool Fail(std::string* error, const std::string& what, const fs::path& file, int err) {
    if (error) *error = what + " " + file.string() + ": " + std::strerror(err);
    // Set last, since building the message may change errno.
    errno = err;
    return false;
}
}  // namespace

void SetFileFaultHook(FileFaultHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
    g_hooked.store(static_cast<bool>(g_hook), std::memory_order_release);
}

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Open(const fs::path& file, Mode mode, std::string* error, const fs::path& target) {
    Close();
    file_ = file;
    target_ = target;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : O_TRUNC);
    fd_ = ::open(file.c_str(), flags, 0644);
    if (fd_ < 0) return Fail(error, "cannot create", file, errno);
    size_ = 0;
    if (mode == Mode::Append) {
        const off_t end = ::lseek(fd_, 0, SEEK_END);
        if (end < 0) {
            // Saved before Close, which may overwrite errno.
            const int err = errno;
            Close();
            return Fail(error, "cannot open", file, err);
        }
        size_ = static_cast<uint64_t>(end);
    }
    return true;
}

bool OutputFile::Write(const void* data, size_t size, std::string* error) {
    if (fd_ < 0) return Fail(error, "cannot write", file_, EBADF);
    if (size == 0) return true;
    const FileFault fault = Ask(FileStep::Write, target_, file_, size_, size);
    // With size 100 and a fault allowing 30, 30 bytes are written, size_ grows by 30, the hook
    // sees Wrote with 30, and the call then fails with ENOSPC. An allowance of 500 is capped at
    // 100: all bytes go in, yet the call still fails.
    const size_t take = fault.fail ? std::min(fault.allow, size) : size;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    int err = 0;
    while (done < take) {
        const ssize_t n = ::write(fd_, p + done, take - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    const uint64_t before = size_;
    size_ += done;
    if (done > 0) Ask(FileStep::Wrote, target_, file_, before, done);
    if (err) return Fail(error, "cannot write", file_, err);
    if (fault.fail) return Fail(error, "cannot write", file_, ENOSPC);
    return true;
}

bool OutputFile::Sync(std::string* error) {
    if (fd_ < 0) return Fail(error, "cannot sync", file_, EBADF);
    if (Ask(FileStep::Sync, target_, file_).fail) return Fail(error, "cannot sync", file_, ENOSPC);
    if (::fsync(fd_) != 0) return Fail(error, "cannot sync", file_, errno);
    return true;
}

bool OutputFile::Close(std::string* error) {
    if (fd_ < 0) return true;
    const int r = ::close(fd_);
    // Cleared before the result is examined, so that a later Close or the destructor cannot close
    // a number that another open has since been given.
    fd_ = -1;
    // Linux closes the descriptor even when close reports an error.
    if (r != 0 && errno != EINTR) return Fail(error, "cannot close", file_, errno);
    return true;
}

bool RenameFile(const fs::path& from, const fs::path& to, std::string* error) {
    if (Ask(FileStep::Rename, to, from).fail) return Fail(error, "cannot move " + from.string() + " to", to, ENOSPC);
    if (std::rename(from.c_str(), to.c_str()) != 0) return Fail(error, "cannot move " + from.string() + " to", to, errno);
    Ask(FileStep::Renamed, to, from);
    return true;
}

bool SyncFile(const fs::path& file, std::string* error, const fs::path& target) {
    if (Ask(FileStep::Sync, target, file).fail) return Fail(error, "cannot sync", file, ENOSPC);
    // fsync reaches the file's data through any descriptor of it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(error, "cannot open", file, errno);
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) return Fail(error, "cannot sync", file, err);
    return true;
}

}  // namespace engine
