/*
 * Turns a list of names and bytes, or a folder tree, into a zip file. Both entry points sort their
 * input, feed it to a ZipBuilder and end with WriteTo, which lets libzip build the archive in a
 * memory buffer, copies that out and hands it to WriteFileAtomic. libzip reads the contents of the
 * entries only inside zip_close, so the strings and files behind them must stay in place until
 * then.
 */
#include "engine/files/PackageZip.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <zip.h>

#include "engine/files/AtomicFile.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
// 2000-01-01 00:00:00 UTC: a fixed stamp keeps archives reproducible.
constexpr time_t kEntryTime = 946684800;

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Media is compressed already; deflating it again costs time for nothing.
bool StoreUncompressed(const std::string& name) {
    static const std::array<const char*, 7> kStored = {".mp4", ".mp3", ".ogg", ".png", ".jpg", ".jpeg", ".zip"};
    std::string lower = name;
    // tolower is undefined for negative values other than EOF, hence the unsigned char parameter:
    // bytes above 127 are negative where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Only the end of the lower-cased name counts: "A/B.PNG" is stored, "a.png.txt" is deflated.
    return std::any_of(kStored.begin(), kStored.end(), [&](const char* ext) {
        std::string_view e(ext);
        return lower.size() >= e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
    });
}

// Builds the archive in memory, then writes it with the atomic helper.
class ZipBuilder {
public:
    ZipBuilder() {
        zip_error_init(&error_);
        buffer_ = zip_source_buffer_create(nullptr, 0, 0, &error_);
        if (buffer_) zip_ = zip_open_from_source(buffer_, ZIP_TRUNCATE, &error_);
        // zip_open_from_source takes the source over only on success; after a failure it still has
        // to be freed here.
        if (buffer_ && !zip_) { zip_source_free(buffer_); buffer_ = nullptr; }
        if (buffer_) zip_source_keep(buffer_);  // survives zip_close so its bytes can be read
    }
    ~ZipBuilder() {
        // WriteTo sets zip_ to null once the archive is closed or discarded, so this runs only for
        // a builder given up before that.
        if (zip_) zip_discard(zip_);
        if (buffer_) zip_source_free(buffer_);
        zip_error_fini(&error_);
    }
    bool ok(std::string* error) {
        if (zip_) return true;
        return Fail(error, std::string("cannot create zip archive: ") + zip_error_strerror(&error_));
    }

    // `source` is taken over by the archive, also on failure.
    bool Add(const std::string& name, zip_source_t* source, std::string* error) {
        if (!source) return Fail(error, "cannot add " + name + ": " + zip_strerror(zip_));
        // With ZIP_FL_OVERWRITE a repeated name replaces the earlier entry instead of failing.
        zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // zip_file_add owns the source only when it succeeds. The later failures in this
            // method must not free it, since the archive has it by then.
            zip_source_free(source);
            return Fail(error, "cannot add " + name + ": " + zip_strerror(zip_));
        }
        auto i = zip_uint64_t(index);
        if (zip_set_file_compression(zip_, i, StoreUncompressed(name) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_mtime(zip_, i, kEntryTime, 0) != 0)
            return Fail(error, "cannot add " + name + ": " + zip_strerror(zip_));
        ++count_;
        return true;
    }
    bool AddBytes(const std::string& name, const std::string& bytes, std::string* error) {
        // The final 0 means that libzip neither frees nor copies the data, so `bytes` must outlive
        // zip_close.
        return Add(name, zip_source_buffer(zip_, bytes.data(), bytes.size(), 0), error);
    }
    bool AddFile(const std::string& name, const fs::path& file, std::string* error) {
        // Offset 0 with length -1 takes the file from its start to its end.
        return Add(name, zip_source_file(zip_, file.c_str(), 0, -1), error);
    }

    bool WriteTo(const fs::path& zipPath, std::string* error) {
        if (count_ == 0) {
            // libzip writes nothing for an archive without entries; an empty
            // zip is its end record alone.
            zip_discard(zip_);
            zip_ = nullptr;
            // The signature (4 bytes) and 18 zero bytes give the 22-byte end record, its counts,
            // sizes and offsets all zero.
            std::string empty = std::string("PK\x05\x06", 4) + std::string(18, '\0');
            return WriteFileAtomic(zipPath, std::string_view(empty), error);
        }
        int closed = zip_close(zip_);
        if (closed != 0) {
            // A failed zip_close leaves the archive open, so it must be discarded; the message is
            // copied first because it goes away with the archive.
            std::string why = zip_strerror(zip_);
            zip_discard(zip_);
            zip_ = nullptr;
            return Fail(error, "cannot build zip archive " + zipPath.string() + ": " + why);
        }
        // zip_close has freed the archive; from here on only buffer_ may be used.
        zip_ = nullptr;
        std::vector<uint8_t> bytes;
        if (zip_source_open(buffer_) != 0)
            return Fail(error, "cannot read back zip archive: " + std::string(zip_error_strerror(zip_source_error(buffer_))));
        uint8_t chunk[64 * 1024];
        zip_int64_t n;
        while ((n = zip_source_read(buffer_, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        zip_source_close(buffer_);
        // zip_source_read gives 0 at the end and a negative value on error, so a partial copy is
        // never written out.
        if (n < 0) return Fail(error, "cannot read back zip archive");
        return WriteFileAtomic(zipPath, bytes, error);
    }

private:
    zip_error_t error_;
    zip_source_t* buffer_ = nullptr;
    zip_t* zip_ = nullptr;
    size_t count_ = 0;
};
}  // namespace

bool WriteZipArchive(const fs::path& zipPath, const std::vector<ZipEntry>& entries, std::string* error) {
    std::vector<const ZipEntry*> sorted;
    for (auto& e : entries) sorted.push_back(&e);
    // Pointers are sorted to spare copying the contents. Equal names keep their input order, so
    // the last of several duplicates is the one that stays in the archive.
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
    ZipBuilder zip;
    if (!zip.ok(error)) return false;
    for (auto* e : sorted)
        if (!zip.AddBytes(e->name, e->bytes, error)) return false;
    return zip.WriteTo(zipPath, error);
}

bool WritePackageZip(const fs::path& srcDir, const fs::path& zipPath, std::string prefix, std::string* error) {
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    std::error_code ec;
    if (!fs::is_directory(srcDir, ec)) return Fail(error, "no such folder: " + srcDir.string());
    std::vector<std::pair<std::string, fs::path>> files;
    fs::recursive_directory_iterator it(srcDir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        // A separate error code: an entry whose type cannot be read is skipped, while an error in
        // `ec` ends the walk and fails the call.
        if (it->is_regular_file(fec))
            files.emplace_back(prefix + it->path().lexically_relative(srcDir).generic_string(), it->path());
    }
    if (ec) return Fail(error, "cannot list " + srcDir.string() + ": " + ec.message());
    std::sort(files.begin(), files.end());
    ZipBuilder zip;
    if (!zip.ok(error)) return false;
    for (auto& [name, file] : files)
        if (!zip.AddFile(name, file, error)) return false;
    return zip.WriteTo(zipPath, error);
}

}  // namespace engine
