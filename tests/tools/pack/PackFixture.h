#pragma once
// A small content folder: a bundle-like binary, nested data, a non-ASCII
// name, and files the manifest skips.
#include <string>

#include "TempDir.h"

namespace velto_test {

inline std::string BinaryBytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

inline void WriteContent(const std::filesystem::path& dir) {
    TempDir::Write(dir / "scripts.xab", BinaryBytes(70000, 1));
    TempDir::Write(dir / "data/config.xab", std::string(5000, 'c'));
    TempDir::Write(dir / "data/datatable.xab", "");
    TempDir::Write(dir / "sounds/金币.mp3", BinaryBytes(3000, 2));
    TempDir::Write(dir / "data/config.xab.meta", "editor noise");
}

}  // namespace velto_test
