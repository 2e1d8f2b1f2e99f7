/*
 * Turns a path or URL string into either a plain disk path or a package path plus an entry under
 * assets. ParseFileLocation strips the URL prefix and refuses forms it cannot serve, then
 * ParsePathForm looks for the "!assets" marker that separates package from entry. Entry names are
 * tidied and checked before they are accepted. Failures return false and, if the caller gave a
 * string, a reason.
 */
#include "engine/files/FileLocation.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/files/SafePath.h"

namespace engine {

namespace {
constexpr std::string_view kJarPrefix = "jar:file://";
constexpr std::string_view kFilePrefix = "file://";
constexpr std::string_view kAssets = "assets";

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
               // The cast matters: tolower is undefined for negative char values other than EOF.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Position of the "!" that starts "!assets" or "!/assets" followed by "/" or
// the end, and the offset just past "assets"; npos when there is none.
size_t FindAssetsMarker(std::string_view s, size_t& afterAssets) {
    // A "!" may also be part of a folder name, so the search goes on past those that do not fit:
    // in "/a!b/x.apk!/assets/t.png" the first is skipped and the second is taken.
    for (size_t bang = s.find('!'); bang != std::string_view::npos; bang = s.find('!', bang + 1)) {
        size_t p = bang + 1;
        if (p < s.size() && s[p] == '/') ++p;
        // p is at most the string's length here, where substr gives an empty view rather than
        // throwing.
        if (s.substr(p, kAssets.size()) != kAssets) continue;
        p += kAssets.size();
        // Without this test "!/assetsold" would pass for the assets folder.
        if (p == s.size() || s[p] == '/') {
            afterAssets = p;
            return bang;
        }
    }
    return std::string_view::npos;
}

// `rest` is what follows "assets": empty or "/...". Repeated and trailing
// slashes are tolerated (URLs are often glued as folder + "/" + name).
bool MakeEntry(std::string_view rest, std::string& entry, std::string* error) {
    std::string name;
    for (char ch : rest) {
        // Drops a slash at the start or after another: "//a//b/" becomes "a/b/", and the trailing
        // one is removed below, giving "assets/a/b".
        if (ch == '/' && (name.empty() || name.back() == '/')) continue;
        name += ch;
    }
    if (!name.empty() && name.back() == '/') name.pop_back();
    // Nothing but slashes names the assets folder itself.
    if (name.empty()) {
        entry = std::string(kAssets);
        return true;
    }
    if (!IsSafeRelativePath(name)) return Fail(error, "unsafe entry name in package path: assets/" + name);
    entry = std::string(kAssets) + "/" + name;
    return true;
}

bool ParsePathForm(std::string_view s, FileLocation& out, std::string* error, bool* inAssets = nullptr) {
    size_t afterAssets = 0;
    size_t bang = FindAssetsMarker(s, afterAssets);
    if (inAssets) *inAssets = bang != std::string_view::npos;
    // With no marker the text is an ordinary disk path and is taken unchanged.
    if (bang == std::string_view::npos) {
        out.kind = FileLocation::Kind::Disk;
        out.path = std::string(s);
        out.entry.clear();
        return true;
    }
    if (bang == 0) return Fail(error, "package path is empty in: " + std::string(s));
    out.kind = FileLocation::Kind::Package;
    out.path = std::string(s.substr(0, bang));
    if (!MakeEntry(s.substr(afterAssets), out.entry, error)) return false;
    // A package may also be a folder holding assets/ (an unpacked package,
    // as `velto dev` makes): its entries are plain files.
    std::error_code ec;
    // With a folder at /p/dev, "/p/dev!/assets/a.png" becomes the disk path "/p/dev/assets/a.png".
    // A path that is missing or cannot be examined stays a package. The entry was checked above,
    // so unsafe names are refused for folders too.
    if (std::filesystem::is_directory(out.path, ec)) {
        out.kind = FileLocation::Kind::Disk;
        out.path += "/" + out.entry;
        out.entry.clear();
    }
    return true;
}
}  // namespace

bool IsNetworkUrl(std::string_view url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool ParseFileLocation(std::string_view s, FileLocation& out, std::string* error) {
    if (s.empty()) return Fail(error, "empty path");
    // A C file call would stop at the NUL and open a different, shorter name.
    if (s.find('\0') != std::string_view::npos) return Fail(error, "path holds a NUL character");
    if (StartsWithNoCase(s, "jar:")) {
        if (!StartsWithNoCase(s, kJarPrefix)) return Fail(error, "unsupported archive URL: " + std::string(s));
        std::string_view rest = s.substr(kJarPrefix.size());
        if (rest.empty() || rest.front() != '/')
            return Fail(error, "archive URL needs an absolute package path: " + std::string(s));
        size_t bang = rest.find('!');
        if (bang == std::string_view::npos) return Fail(error, "archive URL has no \"!\": " + std::string(s));
        bool inAssets = false;
        if (!ParsePathForm(rest, out, error, &inAssets)) return false;
        // A "!" alone is not enough: "x.apk!/lib/a" would otherwise be taken for a disk path.
        if (!inAssets) return Fail(error, "archive URL points outside the package's assets: " + std::string(s));
        return true;
    }
    if (StartsWithNoCase(s, kFilePrefix)) {
        std::string_view rest = s.substr(kFilePrefix.size());
        if (rest.empty() || rest.front() != '/')
            return Fail(error, "file URL needs an absolute path: " + std::string(s));
        return ParsePathForm(rest, out, error);
    }
    // Tested ahead of the general scheme check so that network addresses get their own message.
    if (IsNetworkUrl(s)) return Fail(error, "network URL is not a file: " + std::string(s));
    size_t scheme = s.find("://");
    if (scheme != std::string_view::npos && scheme > 0 &&
        std::all_of(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(scheme),
                    [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }))
        return Fail(error, "unsupported URL scheme: " + std::string(s));
    return ParsePathForm(s, out, error);
}

}  // namespace engine
