#pragma once
// File access for the whole engine. Reads take any form of FileLocation.h:
// a plain path, a "file://" URL, or an entry of the package archive
// ("jar:file://" + package + "!/assets/...", package + "!assets/...").
// Changes are made on disk only; the package is read-only. Every function
// reports failure by its result and a reason in `error`, never by throwing.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

bool ReadAllBytes(const std::string& pathOrUrl, std::vector<uint8_t>& out, std::string* error = nullptr);
bool ReadAllText(const std::string& pathOrUrl, std::string& out, std::string* error = nullptr);

// A file (or package entry) exists there. Folders do not count.
bool FileExists(const std::string& pathOrUrl);
// A folder exists there; in the package, a folder exists when a file lies under it.
bool FolderExists(const std::string& pathOrUrl);
bool GetFileSize(const std::string& pathOrUrl, uint64_t& size, std::string* error = nullptr);

// Removes a file. A file that is already gone counts as removed; a folder
// in its place is an error.
bool DeleteFile(const std::string& path, std::string* error = nullptr);
// Removes a folder with everything in it. A missing folder counts as removed.
bool DeleteFolder(const std::string& path, std::string* error = nullptr);
// Creates the folder and its missing parents; an existing folder is fine.
bool CreateFolders(const std::string& path, std::string* error = nullptr);
// Copies a file from any readable form to a path on disk, replacing the
// destination atomically and creating its folders.
bool CopyFile(const std::string& fromPathOrUrl, const std::string& toPath, std::string* error = nullptr);
// Renames a file or folder on disk, replacing a destination file; creates the
// destination's folders. Across file systems a file is copied, then removed.
bool MoveFile(const std::string& fromPath, const std::string& toPath, std::string* error = nullptr);

struct FolderEntry {
    std::string path;  // relative to the listed folder, "/"-separated
    bool isFolder = false;
    uint64_t size = 0;  // files only
};
// Lists a folder on disk or in the package, sorted by path. With `recursive`
// every file and folder below is listed, otherwise only direct children.
bool ListFolder(const std::string& pathOrUrl, std::vector<FolderEntry>& out, bool recursive = false,
                std::string* error = nullptr);

// Bytes available to this process on the file system holding `path`.
bool FreeSpace(const std::string& path, uint64_t& bytes, std::string* error = nullptr);

}  // namespace engine
