#pragma once
// The read side of the application package (a zip archive). The archive is
// opened once and kept open; it is opened again when another archive is
// asked for or when the file on disk was replaced. One lock guards the
// handle, since the downloader's worker thread reads as well.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

struct FolderEntry;

class PackageArchive {
public:
    enum class EntryKind { None, File, Folder };

    // Receives the entry's bytes in order; answering false stops the read.
    using Sink = std::function<bool(const uint8_t* data, size_t size)>;

    static PackageArchive& Shared();

    // Streams one file entry into `sink`. `expectedSize` (optional) gets the
    // entry's size before the first chunk.
    bool Read(const std::string& archive, const std::string& entry, const Sink& sink, uint64_t* expectedSize,
              std::string* error);
    // What `entry` names: a file, a folder (some file lies under it) or nothing.
    // A missing or broken archive is an error, not "nothing".
    bool Stat(const std::string& archive, const std::string& entry, EntryKind& kind, uint64_t& size,
              std::string* error);
    // Files and folders under the folder entry, paths relative to it.
    bool List(const std::string& archive, const std::string& folder, bool recursive, std::vector<FolderEntry>& out,
              std::string* error);
    // Drops the cached handle (the next access opens the archive again).
    void Close();

    PackageArchive();
    ~PackageArchive();
    PackageArchive(const PackageArchive&) = delete;
    PackageArchive& operator=(const PackageArchive&) = delete;

private:
    struct Open;
    bool Acquire(const std::string& archive, std::string* error);  // with mutex_ held
    std::mutex mutex_;
    std::unique_ptr<Open> open_;
};

}  // namespace engine
