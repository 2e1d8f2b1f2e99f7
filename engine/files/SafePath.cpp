/*
 * Accepts or refuses a path by its text alone, one segment at a time, without looking at the disk.
 */
#include "engine/files/SafePath.h"

namespace engine {

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.size() >= 2 && path[1] == ':') return false;  // drive letter
    for (char ch : path)
        if (ch == '\\' || ch == '\0') return false;
    size_t start = 0;
    // `<=` gives a trailing "/" its empty last segment: for "a/" start reaches 2, the size, and
    // the path is refused.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view seg = path.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        start = end + 1;
    }
    return true;
}

bool IsSafeFileName(std::string_view name) {
    return IsSafeRelativePath(name) && name.find('/') == std::string_view::npos;
}

}  // namespace engine
