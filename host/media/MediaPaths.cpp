/*
 * Checks relative media paths and swaps their extensions, working on the text alone without
 * touching the disk.
 */
#include "host/media/MediaPaths.h"

#include "engine/files/SafePath.h"

bool IsMediaKey(std::string_view path, std::string* why) {
    auto fail = [&](const char* text) {
        if (why) *why = text;
        return false;
    };
    if (path.empty()) return fail("empty path");
    if (path.find('\\') != std::string_view::npos) return fail("a backslash in the path");
    // A scheme is letters (and + - .) before the first ":" ahead of any "/".
    const size_t colon = path.find(':');
    if (colon != std::string_view::npos && path.substr(0, colon).find('/') == std::string_view::npos)
        return fail("a URL or drive, not a relative path");
    if (path.front() == '/') return fail("a rooted path");
    if (!engine::IsSafeRelativePath(path)) return fail("\"..\", \".\" or an empty part in the path");
    return true;
}

std::string WithExtension(std::string_view path, std::string_view ext) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    std::string out(path);
    // A dot inside a folder name does not count. "a.b/c.ogg" with ".mp3" is cut to "a.b/c" and
    // becomes "a.b/c.mp3"; ext brings its own dot.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) out.resize(dot);
    out += ext;
    return out;
}
