#pragma once
// The forms a readable file can be named in, turned into one description:
//   "/plain/path"                                 a file on disk
//   "file:///plain/path"                          the same as a URL
//   "jar:file:///app.zip!/assets/dir/name"        an entry of the package archive
//   "/app.zip!assets/dir/name", "/app.zip!/assets/dir/name"  the path forms of it
// Only entries under "assets/" are reachable; the rest of the archive is not
// content. URLs are built by concatenation, so no percent-decoding is done.
#include <string>
#include <string_view>

namespace engine {

struct FileLocation {
    enum class Kind { Disk, Package };
    Kind kind = Kind::Disk;
    std::string path;   // Disk: the file path. Package: the archive's file path.
    std::string entry;  // Package: the entry name inside the archive, "assets/..." ("assets" for the folder itself).

    bool InPackage() const { return kind == Kind::Package; }
};

// Parses any of the forms above. On failure returns false and says why.
bool ParseFileLocation(std::string_view pathOrUrl, FileLocation& out, std::string* error = nullptr);

// True for "http://" and "https://" URLs (any letter case): those are fetched
// over the network, not read here.
bool IsNetworkUrl(std::string_view url);

}  // namespace engine
