/*
 * Reads files and folders out of a zip archive through libzip, keeping the last used archive open
 * between calls. Stat, Read and List take the mutex, then call Acquire, which reuses the open
 * archive or opens it again when the file on disk has changed. They then search a name-sorted
 * index of the file entries. Folders have no records of their own in that index: one exists when
 * some file name starts with its name and a slash.
 */
#include "engine/files/PackageArchive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <zip.h>

#include "engine/files/Files.h"
#include "engine/files/SafePath.h"

namespace engine {

namespace {
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

std::string ZipErrorText(int code) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    // The text is copied into a std::string because zip_error_fini frees the memory it may live
    // in.
    std::string text = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return text;
}

// Identity of the file on disk, so a replaced package is noticed.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

bool StampOf(const std::string& path, FileStamp& stamp, std::string* error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Fail(error, "cannot open package " + path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return Fail(error, "cannot open package " + path + ": not a regular file");
    // Seconds and nanoseconds are joined into one number: 5 s and 20 ns become 5000000020. A
    // package swapped in by a rename normally differs in inode, one rewritten in place in size or
    // time.
    stamp = {st.st_dev, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return true;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}
}  // namespace

struct PackageArchive::Open {
    std::string path;
    FileStamp stamp;
    zip_t* zip = nullptr;
    // File entries sorted by name, with their index in the archive; folder
    // entries ("name/") are left out, folders are implied by file names.
    std::vector<std::pair<std::string, zip_uint64_t>> files;

    ~Open() {
        // zip_discard closes the archive without writing anything back.
        if (zip) zip_discard(zip);
    }

    // Binary search, so `files` must stay sorted by name. The pointer leads into `files` and is
    // good only while this archive stays open, which callers ensure by holding the mutex.
    const std::pair<std::string, zip_uint64_t>* Find(const std::string& name) const {
        auto it = std::lower_bound(files.begin(), files.end(), name,
                                   [](const auto& e, const std::string& n) { return e.first < n; });
        return it != files.end() && it->first == name ? &*it : nullptr;
    }
    // First file at or after `prefix` in name order.
    auto LowerBound(const std::string& prefix) const {
        return std::lower_bound(files.begin(), files.end(), prefix,
                                [](const auto& e, const std::string& n) { return e.first < n; });
    }
    bool HasFolder(const std::string& name) const {
        // The slash keeps names that merely begin alike apart. For "assets/a" the search may land
        // on "assets/ab.txt", which does not start with "assets/a/", so no folder is reported.
        std::string prefix = name + "/";
        auto it = LowerBound(prefix);
        return it != files.end() && StartsWith(it->first, prefix);
    }
};

// Constructor and destructor are defined after the body of Open, so that the code destroying open_
// sees the complete type.
PackageArchive::PackageArchive() = default;
PackageArchive::~PackageArchive() = default;

PackageArchive& PackageArchive::Shared() {
    static PackageArchive archive;
    return archive;
}

void PackageArchive::Close() {
    std::lock_guard lock(mutex_);
    open_.reset();
}

// Makes open_ the archive at this path, in its present state on disk. The caller must hold mutex_,
// and open_ may be replaced, so nothing found in an earlier archive may be kept across a call. The
// file's stamp is taken each time, and a match avoids reading the directory again. On failure,
// open_ does not hold a stale copy of this path.
bool PackageArchive::Acquire(const std::string& archive, std::string* error) {
    FileStamp stamp;
    if (!StampOf(archive, stamp, error)) {
        if (open_ && open_->path == archive) open_.reset();
        return false;
    }
    if (open_ && open_->path == archive && open_->stamp == stamp) return true;
    open_.reset();

    int code = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    if (!zip) return Fail(error, "cannot open package " + archive + ": " + ZipErrorText(code));
    auto open = std::make_unique<Open>();
    open->path = archive;
    open->stamp = stamp;
    open->zip = zip;
    zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Raw names are the bytes stored in the archive, without conversion, so lookups compare
        // byte for byte.
        const char* name = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!name || !*name || name[std::strlen(name) - 1] == '/') continue;
        open->files.emplace_back(name, zip_uint64_t(i));
    }
    // Pairs are ordered by name and then by index: of ("assets/a", 7) and ("assets/a", 2), the one
    // with 2 comes first and survives the removal of duplicates below.
    std::sort(open->files.begin(), open->files.end());
    // A damaged archive may name one entry twice; keep the first (lowest
    // index), so listing, stat and read all see the same file.
    open->files.erase(std::unique(open->files.begin(), open->files.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      open->files.end());
    open_ = std::move(open);
    return true;
}

// An entry that is not there gives true with kind None; false means the archive or the entry's
// record could not be read.
bool PackageArchive::Stat(const std::string& archive, const std::string& entry, EntryKind& kind, uint64_t& size,
                          std::string* error) {
    std::lock_guard lock(mutex_);
    kind = EntryKind::None;
    size = 0;
    if (!Acquire(archive, error)) return false;
    if (auto* file = open_->Find(entry)) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(open_->zip, file->second, 0, &st) != 0)
            return Fail(error, "cannot read " + entry + " in " + archive + ": " + zip_strerror(open_->zip));
        kind = EntryKind::File;
        size = st.size;
    } else if (open_->HasFolder(entry)) {
        kind = EntryKind::Folder;
    }
    return true;
}

// The mutex is held while the sink runs, so a slow sink makes other users of this archive object
// wait. The sink may have received data by the time damage is noticed at the end, so its receiver
// must throw the data away when the result is false.
bool PackageArchive::Read(const std::string& archive, const std::string& entry, const Sink& sink,
                          uint64_t* expectedSize, std::string* error) {
    std::lock_guard lock(mutex_);
    if (!Acquire(archive, error)) return false;
    const std::string where = entry + " in " + archive;
    auto* file = open_->Find(entry);
    if (!file) {
        if (open_->HasFolder(entry)) return Fail(error, "is a folder, not a file: " + where);
        return Fail(error, "no such entry: " + where);
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The recorded size must be present, because the total read is compared with it at the end.
    if (zip_stat_index(open_->zip, file->second, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return Fail(error, "cannot read " + where + ": " + zip_strerror(open_->zip));
    if (expectedSize) *expectedSize = st.size;
    zip_file_t* zf = zip_fopen_index(open_->zip, file->second, 0);
    if (!zf) return Fail(error, "cannot read " + where + ": " + zip_strerror(open_->zip));

    uint8_t buffer[64 * 1024];
    uint64_t total = 0;
    bool ok = true;
    std::string why;
    for (;;) {
        zip_int64_t n = zip_fread(zf, buffer, sizeof buffer);
        if (n < 0) { ok = false; why = zip_file_strerror(zf); break; }
        if (n == 0) break;
        total += uint64_t(n);
        if (!sink(buffer, size_t(n))) { ok = false; why = "reader stopped"; break; }
    }
    // Closing reports a checksum mismatch of the entry.
    if (zip_fclose(zf) != 0 && ok) { ok = false; why = "damaged entry"; }
    if (ok && total != st.size) { ok = false; why = "entry is shorter than its recorded size"; }
    if (!ok) return Fail(error, "cannot read " + where + ": " + why);
    return true;
}

bool PackageArchive::List(const std::string& archive, const std::string& folder, bool recursive,
                          std::vector<FolderEntry>& out, std::string* error) {
    std::lock_guard lock(mutex_);
    out.clear();
    if (!Acquire(archive, error)) return false;
    if (open_->Find(folder)) return Fail(error, "is a file, not a folder: " + folder + " in " + archive);
    const std::string prefix = folder + "/";
    std::set<std::string> folders;
    // Names sharing a prefix lie next to each other in the sorted index, so the walk can stop at
    // the first one that differs.
    for (auto it = open_->LowerBound(prefix); it != open_->files.end() && StartsWith(it->first, prefix); ++it) {
        std::string rel = it->first.substr(prefix.size());
        if (!IsSafeRelativePath(rel)) continue;  // names no request could reach
        size_t slash = rel.find('/');
        // When only direct children are wanted, "a/b/c.txt" contributes just the folder "a".
        if (!recursive && slash != std::string::npos) {
            folders.insert(rel.substr(0, slash));
            continue;
        }
        // In a recursive listing each parent is added: "a/b/c.txt" gives the folders "a" and
        // "a/b". The set keeps a folder shared by many files to one entry.
        for (; slash != std::string::npos; slash = rel.find('/', slash + 1)) folders.insert(rel.substr(0, slash));
        zip_stat_t st;
        zip_stat_init(&st);
        uint64_t size = zip_stat_index(open_->zip, it->second, 0, &st) == 0 ? st.size : 0;
        out.push_back({rel, false, size});
    }
    // An empty result is an error only if the folder does not exist. A folder whose names were all
    // skipped above still succeeds, and so does "assets" in a package without any content.
    if (out.empty() && folders.empty() && !open_->HasFolder(folder) && folder != "assets")
        return Fail(error, "no such folder: " + folder + " in " + archive);
    for (auto& f : folders) out.push_back({f, true, 0});
    // Files and folders were gathered separately, so they are sorted together here.
    std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.path < b.path; });
    return true;
}

}  // namespace engine
