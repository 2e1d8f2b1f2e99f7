#pragma once
// Checks and name forms for the paths scripts hand to the sound and video
// managers.
#include <string>
#include <string_view>

// A plain relative key: not empty, not rooted, no "..", no "\\", no URL
// scheme ("http:", "file:", "jar:"). False says why.
bool IsMediaKey(std::string_view path, std::string* why = nullptr);

// The path with the extension of its file name (from the last "." after the
// last "/") replaced by `ext`; a name without one gets `ext` appended.
// "videos.v2/abc" -> "videos.v2/abc.mp4".
std::string WithExtension(std::string_view path, std::string_view ext);
