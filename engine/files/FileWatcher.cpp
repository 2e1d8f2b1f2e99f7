/*
 * Turns inotify events into a list of changed files. Start opens the descriptor and AddTree puts
 * watches on the root and its subfolders, with folders_ recording which folder each watch
 * descriptor stands for. Poll drains the queue and uses that map to turn an event back into a
 * path. Until Start has succeeded, Poll returns an empty list, because fd_ is still negative.
 */
#include "engine/files/FileWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace fs = std::filesystem;

namespace engine {
namespace {
constexpr uint32_t kFolderEvents =
    IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF | IN_ONLYDIR;
}

FileWatcher::~FileWatcher() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileWatcher::Start(const fs::path& root, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        if (error) *error = root.string() + " is not a folder";
        return false;
    }
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        if (error) *error = std::string("inotify: ") + std::strerror(errno);
        return false;
    }
    root_ = root;
    AddTree(root, nullptr);
    if (folders_.empty()) {
        if (error) *error = "cannot watch " + root.string() + ": " + std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

void FileWatcher::AddFolder(const fs::path& dir) {
    const int wd = ::inotify_add_watch(fd_, dir.c_str(), kFolderEvents);
    // inotify returns the same descriptor for a folder it already watches, so a folder renamed
    // from "a" to "b" inside the tree has its entry overwritten with the new path.
    if (wd >= 0) folders_[wd] = dir;
}

// Watches `dir` and the folders below it; with `found`, also lists the
// files there (a folder that arrived whole).
void FileWatcher::AddTree(const fs::path& dir, std::vector<std::string>* found) {
    // The watch goes on before the folder is read, so a file arriving in between shows up as an
    // event, in the listing, or in both; Poll removes the double.
    AddFolder(dir);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory(ec)) AddFolder(it->path());
        else if (found && it->is_regular_file(ec)) found->push_back(fs::relative(it->path(), root_).generic_string());
    }
}

std::vector<std::string> FileWatcher::Poll() {
    std::vector<std::string> changed;
    if (fd_ < 0) return changed;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;  // EAGAIN: nothing more for now
        for (ssize_t off = 0; off < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + off);
            // Advance before the checks below, so that each continue moves on to the next record.
            off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            auto folder = folders_.find(ev->wd);
            // Events can still be queued for a folder already dropped from the map, such as the
            // IN_IGNORED that follows IN_DELETE_SELF.
            if (folder == folders_.end()) continue;
            if (ev->mask & (IN_IGNORED | IN_DELETE_SELF)) {
                folders_.erase(folder);
                continue;
            }
            if (ev->len == 0) continue;
            const fs::path path = folder->second / ev->name;
            if (ev->mask & IN_ISDIR) {
                if (ev->mask & (IN_CREATE | IN_MOVED_TO)) AddTree(path, &changed);
                continue;
            }
            // A file made by create-then-write is reported when closed.
            if ((ev->mask & IN_CREATE) && !(ev->mask & IN_MOVED_TO)) continue;
            changed.push_back(fs::relative(path, root_).generic_string());
        }
    }
    std::set<std::string> unique(changed.begin(), changed.end());
    return {unique.begin(), unique.end()};
}

}  // namespace engine
