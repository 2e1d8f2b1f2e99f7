// The application package (a zip) read through the package archive: list
// everything under "assets/", stat and read each file. Names that could
// not be asked for are never listed, listed sizes are what a read gives,
// and a damaged archive or entry is an error, not a crash.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/files/Files.h"
#include "engine/files/PackageArchive.h"
#include "engine/files/SafePath.h"
#include "fuzz/FuzzSupport.h"

using engine::PackageArchive;

namespace {
std::string g_zip;
constexpr uint64_t kReadCap = uint64_t(1) << 22;  // a bomb is stopped by the reader

void RemoveZip() {
    if (!g_zip.empty()) std::remove(g_zip.c_str());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velto_fuzz::QuietLogs();
    std::string pattern = "/tmp/velto-fuzz-package-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    g_zip = pattern;
    std::atexit(RemoveZip);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_zip.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
    PackageArchive& archive = PackageArchive::Shared();
    archive.Close();  // a rewrite within one timestamp tick must not reuse the old handle
    {
        std::FILE* f = std::fopen(g_zip.c_str(), "wb");
        if (!f) std::abort();
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::string error;
    std::vector<engine::FolderEntry> entries;
    if (!archive.List(g_zip, "assets", true, entries, &error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (const auto& e : entries) {
        FUZZ_CHECK(engine::IsSafeRelativePath(e.path));
        const std::string name = "assets/" + e.path;
        PackageArchive::EntryKind kind;
        uint64_t statSize = 0;
        if (!archive.Stat(g_zip, name, kind, statSize, &error)) continue;
        // A hostile archive may hold "a" and "a/b": "a" is then listed as a
        // file and as a folder, and stats as the file.
        if (e.isFolder) {
            FUZZ_CHECK(kind != PackageArchive::EntryKind::None);
            continue;
        }
        FUZZ_CHECK(kind == PackageArchive::EntryKind::File);
        FUZZ_CHECK(statSize == e.size);
        uint64_t expected = 0, got = 0;
        auto sink = [&got](const uint8_t*, size_t n) {
            got += n;
            return got <= kReadCap;
        };
        if (archive.Read(g_zip, name, sink, &expected, &error)) {
            FUZZ_CHECK(expected == statSize && got == expected);
        }
    }
    archive.Close();
    return 0;
}
