#include "engine/files/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <unistd.h>

namespace engine {
namespace fs = std::filesystem;

namespace {
std::mutex g_hookMutex;
WriteFaultHook g_hook;

bool FaultInjected(const fs::path& target) {
    std::lock_guard lock(g_hookMutex);
    return g_hook && g_hook(target);
}

fs::path TempNameFor(const fs::path& target) {
    static std::atomic<uint64_t> counter{0};
    thread_local std::mt19937_64 rng{std::random_device{}()};
    auto name = target.filename().string();
    name = "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(rng() % 100000);
    return target.parent_path() / name;
}
}  // namespace

void SetWriteFaultHook(WriteFaultHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

AtomicFileWriter::AtomicFileWriter(fs::path target) : target_(std::move(target)) {
    std::error_code ec;
    if (target_.has_parent_path()) fs::create_directories(target_.parent_path(), ec);
    if (ec) { Fail("cannot create folder " + target_.parent_path().string() + ": " + ec.message()); return; }
    temp_ = TempNameFor(target_);
    file_ = std::fopen(temp_.c_str(), "wb");
    if (!file_) Fail("cannot create " + temp_.string() + ": " + std::strerror(errno));
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!done_) Abort();
}

void AtomicFileWriter::Fail(std::string why) {
    if (ok_) error_ = std::move(why);
    ok_ = false;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
    if (!ok_ || done_) return false;
    if (size == 0) return true;
    if (FaultInjected(target_)) { Fail("cannot write " + target_.string() + ": " + std::strerror(ENOSPC)); return false; }
    if (std::fwrite(data, 1, size, file_) != size) {
        Fail("cannot write " + temp_.string() + ": " + std::strerror(errno));
        return false;
    }
    written_ += size;
    return true;
}

bool AtomicFileWriter::Commit() {
    if (done_) return false;
    if (ok_ && FaultInjected(target_)) Fail("cannot write " + target_.string() + ": " + std::strerror(ENOSPC));
    if (ok_ && std::fflush(file_) != 0) Fail("cannot flush " + temp_.string() + ": " + std::strerror(errno));
    if (ok_ && ::fsync(::fileno(file_)) != 0) Fail("cannot sync " + temp_.string() + ": " + std::strerror(errno));
    if (file_) {
        if (std::fclose(file_) != 0 && ok_) Fail("cannot close " + temp_.string() + ": " + std::strerror(errno));
        file_ = nullptr;
    }
    if (ok_) {
        std::error_code ec;
        fs::rename(temp_, target_, ec);
        if (ec) Fail("cannot replace " + target_.string() + ": " + ec.message());
    }
    if (!ok_) {
        std::error_code ec;
        fs::remove(temp_, ec);
    }
    done_ = true;
    return ok_;
}

void AtomicFileWriter::Abort() {
    if (file_) { std::fclose(file_); file_ = nullptr; }
    if (!temp_.empty()) { std::error_code ec; fs::remove(temp_, ec); }
    done_ = true;
}

bool WriteFileAtomic(const fs::path& path, std::span<const uint8_t> bytes, std::string* error) {
    AtomicFileWriter w(path);
    w.Write(bytes);
    bool ok = w.Commit();
    if (!ok && error) *error = w.error();
    return ok;
}

bool WriteFileAtomic(const fs::path& path, std::string_view text, std::string* error) {
    return WriteFileAtomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                           error);
}

}  // namespace engine
