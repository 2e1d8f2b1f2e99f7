#pragma once
// Names that come from outside (server manifests, Lua, configuration) become
// file paths only through this check.
#include <string_view>

namespace engine {

// True for a relative path made of plain segments: not empty, not rooted
// ("/x", "C:..."), no "..", "." or empty segment, no backslash, no NUL.
bool IsSafeRelativePath(std::string_view path);
// True for a single name: a safe relative path with no separator.
bool IsSafeFileName(std::string_view name);

}  // namespace engine
