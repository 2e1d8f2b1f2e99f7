#pragma once
// Content as the resource server holds it: bytes, their LZMA container and
// the manifest entry that vouches for them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/net/LZMAUtility.h"
#include "host/update/AbFileVersionData.h"
#include "host/update/MD5Hasher.h"

namespace velto_test {

inline std::vector<uint8_t> ToBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
inline std::string ToString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

inline std::string Lzma(const std::string& raw) {
    auto packed = VeltoEngine::LZMAUtility::CompressToStream(ToBytes(raw));
    EXPECT_TRUE(packed.has_value());
    return packed ? ToString(*packed) : std::string();
}

inline VeltoEngine::AbFileVersionData EntryFor(const std::string& raw) {
    VeltoEngine::AbFileVersionData e;
    const auto digest = VeltoEngine::MD5Hasher::Of(ToBytes(raw));
    e.md5.assign(digest.begin(), digest.end());
    e.size = static_cast<uint32_t>(raw.size());
    return e;
}

// Text that compresses but is not trivial, of `size` bytes.
inline std::string SampleContent(size_t size, uint32_t seed = 1) {
    std::string s(size, '\0');
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>('a' + (x >> 16) % 16);
    }
    return s;
}

}  // namespace velto_test
