/*
 * Turns files on disk into manifest entries, and compares two manifests to tell what to fetch and
 * what is no longer listed. A folder scan first gathers and checks the names, then sorts them, and
 * after that hashes the files one by one through the single-file method. The first failure ends
 * the scan without a partial map. The comparisons work on manifests already in memory and look
 * keys up in the other manifest.
 */
#include "host/update/VersionGenerator.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "host/update/MD5Hasher.h"
#include "host/base/DebugInfo.h"

namespace VeltoEngine {
namespace fs = std::filesystem;

VersionGenerator VersionGenerator::Instance;

namespace {
// Logs the reason, copies it to the caller's error when one was passed, and gives back an empty
// optional, so a failing method can end in one return statement.
template <typename T>
std::optional<T> Fail(std::string* error, const std::string& why) {
    DebugInfo::Log(why, LogLevel::Error);
    if (error) *error = why;
    return std::nullopt;
}
}  // namespace

std::optional<AbFileVersionData> VersionGenerator::GetFileVersionData(const fs::path& filename,
                                                                      std::string* error) const {
    uint64_t size = 0;
    std::string why;
    auto digest = MD5Hasher::OfFile(filename, &size, &why);
    if (!digest) return Fail<AbFileVersionData>(error, why);
    // Must come before the cast below: 4294967295 bytes still fit, while a file of 4294967296
    // would be recorded with size 0.
    if (size > UINT32_MAX)
        return Fail<AbFileVersionData>(error, filename.string() + " is larger than a manifest entry can record");
    AbFileVersionData entry;
    entry.md5.assign(digest->begin(), digest->end());
    entry.size = static_cast<uint32_t>(size);
    return entry;
}

std::optional<AbFileVersionMap> VersionGenerator::GetFileMD5InFolder(const fs::path& foldername,
                                                                     std::string* error) const {
    std::error_code ec;
    if (!fs::is_directory(foldername, ec))
        return Fail<AbFileVersionMap>(error, foldername.string() + " is not a folder");
    std::vector<std::pair<std::string, fs::path>> files;
    fs::recursive_directory_iterator it(foldername, ec), end;
    // The error_code overload does not throw. A listing that breaks off leaves ec set for the test
    // after the loop, so it does not pass as a complete folder.
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // Relative to the folder itself, however its name was spelt
        // (a trailing separator must not eat the first letter of every key).
        std::string key = it->path().lexically_relative(foldername).generic_string();
        // Matches anywhere in the relative path, folder names included: "ui.meta/a.ab" is skipped
        // as well as "a.ab.meta".
        if (key.find(".meta") != std::string::npos || key.find(".version") != std::string::npos ||
            key.find(".manifest") != std::string::npos)
            continue;
        // Checked while listing, so a bad name fails the call before any file is hashed.
        if (!AbVersion::IsValidKey(key))
            return Fail<AbFileVersionMap>(error, "file name cannot be a manifest key: " + it->path().string());
        files.emplace_back(std::move(key), it->path());
    }
    if (ec) return Fail<AbFileVersionMap>(error, "cannot list " + foldername.string() + ": " + ec.message());
    // Directory iteration has no promised order; sorting by key gives the same folder the same
    // entry order on each run.
    std::sort(files.begin(), files.end());
    AbFileVersionMap entries;
    for (auto& [key, path] : files) {
        auto entry = GetFileVersionData(path, error);
        if (!entry) return std::nullopt;
        entries.Add(std::move(key), std::move(*entry));
    }
    return entries;
}

bool VersionGenerator::SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    // The sizes must match first, because this form of std::equal reads as many elements from b as
    // a holds.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

AbFileVersionMap VersionGenerator::GetVersionDiff(const AbVersion& newVersionFile, const AbVersion& oldVersionFile,
                                                  uint64_t& totalSize) const {
    AbFileVersionMap diff;
    for (const auto& [key, value] : newVersionFile.fileMD5DataList) {
        const AbFileVersionData* old = oldVersionFile.fileMD5DataList.Find(key);
        if (old && old->size == value.size && SameBytes(old->md5, value.md5)) continue;
        diff.Add(key, value);
        // Added to what the caller passed in, not reset: starting from 0, changed entries of 100
        // and 250 bytes give 350.
        totalSize += value.size;
    }
    return diff;
}

std::vector<std::string> VersionGenerator::GetRemovedFiles(const AbVersion& newVersionFile,
                                                           const AbVersion& oldVersionFile) const {
    std::vector<std::string> removed;
    for (const auto& [key, value] : oldVersionFile.fileMD5DataList)
        if (!newVersionFile.fileMD5DataList.ContainsKey(key)) removed.push_back(key);
    return removed;
}

}  // namespace VeltoEngine
