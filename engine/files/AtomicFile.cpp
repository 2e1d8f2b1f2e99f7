/*
 * Replaces files by writing a temporary neighbour and renaming it over the target. A writer opens
 * the temporary when constructed, takes chunks through Write and finishes with Commit or Abort.
 * The first failure is remembered and blocks further writes, so a caller may check just the result
 * of Commit. Leftovers of dead processes are recognised by the process id in their names.
 */
#include "engine/files/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <random>

#include <signal.h>
#include <unistd.h>

namespace engine {
namespace fs = std::filesystem;

namespace {
// Temporary names: "." + file name + ".tmp-" + pid + "-" + counter + "-" + random.
std::string TempPrefixFor(const fs::path& target) { return "." + target.filename().string() + ".tmp-"; }

fs::path TempNameFor(const fs::path& target) {
    static std::atomic<uint64_t> counter{0};
    thread_local std::mt19937_64 rng{std::random_device{}()};
    const std::string name = TempPrefixFor(target) + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
                             "-" + std::to_string(rng() % 100000);
    // The same folder keeps both names on one file system, which an atomic rename needs.
    return target.parent_path() / name;
}
}  // namespace

void SetWriteFaultHook(WriteFaultHook hook) {
    if (!hook) return SetFileFaultHook(nullptr);
    SetFileFaultHook([hook = std::move(hook)](const FileEvent& e) {
        // Only write and rename steps are put to the hook; other steps go through.
        const bool failing = (e.step == FileStep::Write || e.step == FileStep::Rename) && hook(e.target);
        return FileFault{failing, 0};
    });
}

void RemoveStaleTemporaries(const fs::path& target) {
    const std::string prefix = TempPrefixFor(target);
    std::error_code ec;
    fs::directory_iterator it(target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        // The text after the prefix must start with digits up to a dash: "412-0-77" gives process
        // 412, while "x-1" is left alone.
        if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash)
            continue;  // not a name this writer makes
        const auto pid = static_cast<pid_t>(std::strtol(rest.substr(0, dash).c_str(), nullptr, 10));
        // Files of this process are kept, as one of its writers may still be using them.
        if (pid <= 0 || pid == ::getpid()) continue;
        // Signal 0 sends nothing and only tests for the process. Just ESRCH proves it is gone; a
        // permission error means it exists.
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // its writer may still run
        std::error_code rm;
        fs::remove(it->path(), rm);
    }
}

AtomicFileWriter::AtomicFileWriter(fs::path target) : target_(std::move(target)) {
    std::error_code ec;
    if (target_.has_parent_path()) fs::create_directories(target_.parent_path(), ec);
    if (ec) { Fail("cannot create folder " + target_.parent_path().string() + ": " + ec.message()); return; }
    temp_ = TempNameFor(target_);
    std::string why;
    if (!file_.Open(temp_, OutputFile::Mode::Replace, &why, target_)) Fail(why);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!done_) Abort();
}

void AtomicFileWriter::Fail(std::string why) {
    // Keeps the first reason; later errors are usually its consequences.
    if (ok_) error_ = std::move(why);
    ok_ = false;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
    if (!ok_ || done_) return false;
    std::string why;
    if (!file_.Write(data, size, &why)) {
        Fail(why);
        return false;
    }
    written_ += size;
    return true;
}

bool AtomicFileWriter::Commit() {
    if (done_) return false;
    std::string why;
    // Data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (ok_ && !file_.Sync(&why)) Fail(why);
    // Closes even after an earlier failure, so the temporary can be removed without an open
    // handle.
    if (!file_.Close(&why) && ok_) Fail(why);
    if (ok_ && !RenameFile(temp_, target_, &why)) Fail(why);
    if (!ok_) {
        std::error_code ec;
        fs::remove(temp_, ec);
    }
    done_ = true;
    return ok_;
}

void AtomicFileWriter::Abort() {
    file_.Close();
    // The name is empty when the constructor failed before choosing one.
    if (!temp_.empty()) { std::error_code ec; fs::remove(temp_, ec); }
    done_ = true;
}

bool WriteFileAtomic(const fs::path& path, std::span<const uint8_t> bytes, std::string* error) {
    AtomicFileWriter w(path);
    // The result can be ignored: after a failed write Commit returns false and the reason is kept.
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
