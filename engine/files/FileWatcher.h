#pragma once
// Changes under a folder tree, through inotify: files written and closed,
// created, moved in or out, deleted. Folders made later are watched as
// they appear. Poll never blocks; the events since the last poll come out
// as paths relative to the root, each once.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace engine {

class FileWatcher {
public:
    FileWatcher() = default;
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Watches `root` and every folder below it. False (and why) when
    // inotify or the folder cannot be used.
    bool Start(const std::filesystem::path& root, std::string* error = nullptr);
    bool Watching() const { return fd_ >= 0; }

    // The files changed since the last call (relative, "/"-separated,
    // sorted). A folder moved in counts with every file inside it.
    std::vector<std::string> Poll();

private:
    void AddTree(const std::filesystem::path& dir, std::vector<std::string>* found);
    void AddFolder(const std::filesystem::path& dir);

    int fd_ = -1;
    std::filesystem::path root_;
    std::map<int, std::filesystem::path> folders_;  // watch descriptor -> folder
};

}  // namespace engine
