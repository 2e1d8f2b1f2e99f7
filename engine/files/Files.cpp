/*
 * Routes file operations either to the disk or to the shared package archive, by the kind
 * ParseFileLocation gives the path. Reading goes through ReadChunks, which feeds a sink piece by
 * piece, and queries about one path go through StatLocation. Operations that change something
 * first pass DiskPath, which turns package locations away. Failures travel back as false plus a
 * text in the optional error string, with the lowest function that knows the cause writing the
 * text.
 */
#include "engine/files/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/files/AtomicFile.h"
#include "engine/files/FileLocation.h"
#include "engine/files/OutputFile.h"
#include "engine/files/PackageArchive.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Reads the bytes of a file or package entry in chunks.
bool ReadChunks(const FileLocation& loc, const PackageArchive::Sink& sink, uint64_t* expectedSize,
                std::string* error) {
    if (loc.InPackage()) return PackageArchive::Shared().Read(loc.path, loc.entry, sink, expectedSize, error);
    std::error_code ec;
    auto status = fs::status(loc.path, ec);
    if (ec || !fs::exists(status)) return Fail(error, "cannot open " + loc.path + ": no such file");
    // Checked up front because fopen can open a folder for reading on Linux, and the failure would
    // then surface only at the first read.
    if (fs::is_directory(status)) return Fail(error, "is a folder, not a file: " + loc.path);
    std::FILE* f = std::fopen(loc.path.c_str(), "rb");
    if (!f) return Fail(error, "cannot open " + loc.path + ": " + std::strerror(errno));
    // The size is only a hint for the caller, so failing to get it gives 0 and the read goes on.
    if (expectedSize) {
        auto size = fs::file_size(loc.path, ec);
        *expectedSize = ec ? 0 : size;
    }
    uint8_t buffer[64 * 1024];
    bool ok = true;
    std::string why;
    for (;;) {
        size_t n = std::fread(buffer, 1, sizeof buffer, f);
        if (n > 0 && !sink(buffer, n)) { ok = false; why = "reader stopped"; break; }
        // A short count from fread means either the end of the file or an error, and ferror tells
        // them apart. A file of exactly 65536 bytes fills the buffer once, then a second call
        // returns 0 and ends the loop. The sink has already received the bytes before an error, so
        // callers must discard them when the result is false.
        if (n < sizeof buffer) {
            if (std::ferror(f)) { ok = false; why = std::strerror(errno); }
            break;
        }
    }
    std::fclose(f);
    if (!ok) return Fail(error, "cannot read " + loc.path + ": " + why);
    return true;
}

// Parses a path that is to be changed: it must name a place on disk.
bool DiskPath(const std::string& path, fs::path& out, std::string* error) {
    FileLocation loc;
    if (!ParseFileLocation(path, loc, error)) return false;
    if (loc.InPackage()) return Fail(error, "the package is read-only: " + path);
    out = loc.path;
    return true;
}

// A path where nothing exists is not a failure here: the result is true with kind None, and
// callers decide what that means. FileExists answers false for it, while GetFileSize turns it into
// an error. False is kept for a path that does not parse, a package that cannot be read or a size
// that cannot be had.
bool StatLocation(const std::string& pathOrUrl, PackageArchive::EntryKind& kind, uint64_t& size,
                  std::string* error) {
    using Kind = PackageArchive::EntryKind;
    FileLocation loc;
    if (!ParseFileLocation(pathOrUrl, loc, error)) return false;
    if (loc.InPackage()) return PackageArchive::Shared().Stat(loc.path, loc.entry, kind, size, error);
    std::error_code ec;
    auto status = fs::status(loc.path, ec);
    kind = Kind::None;
    size = 0;
    if (fs::is_directory(status)) kind = Kind::Folder;
    else if (fs::exists(status)) {
        kind = Kind::File;
        size = fs::file_size(loc.path, ec);
        if (ec) return Fail(error, "cannot read the size of " + loc.path + ": " + ec.message());
    }
    return true;
}

// Works for both the byte vector and the string, since it needs only clear, reserve and insert.
// ReadChunks fills `expected` before it first calls the sink, which is why the reservation waits
// for the first chunk. It is capped at 64 MiB: a 200 MiB file reserves 64 MiB and grows from there
// as chunks arrive. An empty file never reaches the sink and succeeds with an empty result.
bool ReadInto(const std::string& pathOrUrl, auto& out, std::string* error) {
    out.clear();
    FileLocation loc;
    if (!ParseFileLocation(pathOrUrl, loc, error)) return false;
    uint64_t expected = 0;
    bool reserved = false;
    bool ok = ReadChunks(
        loc,
        [&](const uint8_t* data, size_t size) {
            // The recorded size is a hint only; never trust it for a huge allocation.
            if (!reserved) { out.reserve(size_t(std::min<uint64_t>(expected, 64u << 20))); reserved = true; }
            out.insert(out.end(), data, data + size);
            return true;
        },
        &expected, error);
    // Drops the chunks that arrived before the failure, so a caller never sees half a file.
    if (!ok) out.clear();
    return ok;
}
}  // namespace

bool ReadAllBytes(const std::string& pathOrUrl, std::vector<uint8_t>& out, std::string* error) {
    return ReadInto(pathOrUrl, out, error);
}

bool ReadAllText(const std::string& pathOrUrl, std::string& out, std::string* error) {
    return ReadInto(pathOrUrl, out, error);
}

bool FileExists(const std::string& pathOrUrl) {
    PackageArchive::EntryKind kind;
    uint64_t size;
    return StatLocation(pathOrUrl, kind, size, nullptr) && kind == PackageArchive::EntryKind::File;
}

bool FolderExists(const std::string& pathOrUrl) {
    PackageArchive::EntryKind kind;
    uint64_t size;
    return StatLocation(pathOrUrl, kind, size, nullptr) && kind == PackageArchive::EntryKind::Folder;
}

bool GetFileSize(const std::string& pathOrUrl, uint64_t& size, std::string* error) {
    PackageArchive::EntryKind kind;
    if (!StatLocation(pathOrUrl, kind, size, error)) return false;
    if (kind == PackageArchive::EntryKind::Folder) return Fail(error, "is a folder, not a file: " + pathOrUrl);
    if (kind == PackageArchive::EntryKind::None) return Fail(error, "no such file: " + pathOrUrl);
    return true;
}

bool DeleteFile(const std::string& path, std::string* error) {
    fs::path p;
    if (!DiskPath(path, p, error)) return false;
    std::error_code ec;
    // symlink_status looks at the link itself, not at what it points to. A link to a folder is
    // therefore removed like a file, leaving the folder alone, and a dangling link still counts as
    // existing.
    auto status = fs::symlink_status(p, ec);
    if (!fs::exists(status)) return true;
    if (fs::is_directory(status)) return Fail(error, "is a folder, not a file: " + path);
    // remove returns false without an error code when the file vanished after the check above, and
    // that counts as deleted.
    if (!fs::remove(p, ec) && ec) return Fail(error, "cannot delete " + path + ": " + ec.message());
    return true;
}

bool DeleteFolder(const std::string& path, std::string* error) {
    fs::path p;
    if (!DiskPath(path, p, error)) return false;
    // The path is made absolute and normalized first, so that "/data/.." is recognized as "/" and
    // refused. Normalizing works on the text alone and does not resolve links.
    if (fs::absolute(p).lexically_normal().relative_path().empty())
        return Fail(error, "refusing to delete a file system root: " + path);
    std::error_code ec;
    auto status = fs::symlink_status(p, ec);
    if (!fs::exists(status)) return true;
    // Because the status is that of the link itself, a link to a folder is refused here rather
    // than emptied.
    if (!fs::is_directory(status)) return Fail(error, "is not a folder: " + path);
    fs::remove_all(p, ec);
    if (ec) return Fail(error, "cannot delete " + path + ": " + ec.message());
    return true;
}

bool CreateFolders(const std::string& path, std::string* error) {
    fs::path p;
    if (!DiskPath(path, p, error)) return false;
    std::error_code ec;
    fs::create_directories(p, ec);
    // Success is judged by whether the folder is there afterwards, because create_directories also
    // returns false when it existed already.
    if (!fs::is_directory(p))
        return Fail(error, "cannot create folder " + path + ": " + (ec ? ec.message() : "a file is in the way"));
    return true;
}

bool CopyFile(const std::string& fromPathOrUrl, const std::string& toPath, std::string* error) {
    FileLocation from;
    if (!ParseFileLocation(fromPathOrUrl, from, error)) return false;
    fs::path to;
    if (!DiskPath(toPath, to, error)) return false;
    // Check the source first, so a bad source leaves no trace at the destination.
    PackageArchive::EntryKind kind;
    uint64_t size;
    if (!StatLocation(fromPathOrUrl, kind, size, error)) return false;
    if (kind != PackageArchive::EntryKind::File)
        return Fail(error, "cannot copy " + fromPathOrUrl + ": " +
                               (kind == PackageArchive::EntryKind::Folder ? "is a folder" : "no such file"));
    AtomicFileWriter writer(to);
    if (!writer.ok()) return Fail(error, writer.error());
    bool ok = ReadChunks(from, [&](const uint8_t* data, size_t n) { return writer.Write(data, n); }, nullptr, error);
    if (!ok) {
        // When the writer refuses a chunk, ReadChunks can only say "reader stopped"; the writer's
        // own error names the real cause, so it replaces that text.
        if (!writer.ok() && error) *error = writer.error();
        writer.Abort();
        return false;
    }
    // Commit comes only after the whole source was read without error, which for a package entry
    // includes the checks made at its end.
    if (!writer.Commit()) return Fail(error, writer.error());
    return true;
}

bool MoveFile(const std::string& fromPath, const std::string& toPath, std::string* error) {
    fs::path from, to;
    if (!DiskPath(fromPath, from, error) || !DiskPath(toPath, to, error)) return false;
    std::error_code ec;
    auto status = fs::symlink_status(from, ec);
    if (!fs::exists(status)) return Fail(error, "cannot move " + fromPath + ": no such file");
    if (to.has_parent_path()) {
        fs::create_directories(to.parent_path(), ec);
        if (!fs::is_directory(to.parent_path()))
            return Fail(error, "cannot create folder " + to.parent_path().string() + ": " +
                                   (ec ? ec.message() : "a file is in the way"));
    }
    std::string why;
    if (RenameFile(from, to, &why)) return true;
    // RenameFile leaves errno at the cause of its failure, and no call may come between the two
    // lines that could change it. EXDEV means the paths are on different file systems. Only a
    // regular file is then copied; a folder or a link fails with the rename's reason. The source
    // is deleted only after the copy succeeded, so a failed delete leaves both files and returns
    // false.
    if (errno == EXDEV && fs::is_regular_file(status))
        return CopyFile(fromPath, toPath, error) && DeleteFile(fromPath, error);
    return Fail(error, why);
}

bool ListFolder(const std::string& pathOrUrl, std::vector<FolderEntry>& out, bool recursive, std::string* error) {
    out.clear();
    FileLocation loc;
    if (!ParseFileLocation(pathOrUrl, loc, error)) return false;
    if (loc.InPackage()) return PackageArchive::Shared().List(loc.path, loc.entry, recursive, out, error);

    std::error_code ec;
    const fs::path root = loc.path;
    if (!fs::is_directory(root, ec)) return Fail(error, "no such folder: " + pathOrUrl);
    auto add = [&](const fs::directory_entry& e) {
        std::error_code sec;
        FolderEntry item;
        item.path = e.path().lexically_relative(root).generic_string();
        // This follows links, so a link to a folder is listed as a folder, although the recursive
        // iterator does not descend into it by default.
        item.isFolder = e.is_directory(sec);
        if (!item.isFolder) {
            auto size = e.file_size(sec);
            item.size = sec ? 0 : size;
        }
        out.push_back(std::move(item));
    };
    if (recursive) {
        fs::recursive_directory_iterator it(root, ec), end;
        for (; !ec && it != end; it.increment(ec)) add(*it);
    } else {
        fs::directory_iterator it(root, ec), end;
        for (; !ec && it != end; it.increment(ec)) add(*it);
    }
    // An error in the middle of the walk discards the entries gathered so far, so a partial list
    // is not taken for a full one.
    if (ec) {
        out.clear();
        return Fail(error, "cannot list " + pathOrUrl + ": " + ec.message());
    }
    std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.path < b.path; });
    return true;
}

bool FreeSpace(const std::string& path, uint64_t& bytes, std::string* error) {
    bytes = 0;
    fs::path p;
    if (!DiskPath(path, p, error)) return false;
    std::error_code ec;
    auto info = fs::space(p, ec);
    if (ec) return Fail(error, "cannot read the free space of " + path + ": " + ec.message());
    // `available` is what an unprivileged process may use, which can be less than the `free` value
    // that also counts reserved blocks.
    bytes = info.available;
    return true;
}

}  // namespace engine
