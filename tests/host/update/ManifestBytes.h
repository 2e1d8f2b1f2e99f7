#pragma once
// Builds manifest bytes by hand, field by field, so tests check the reader
// and writer against the layout rather than against each other.
#include <cstdint>
#include <string>
#include <vector>

namespace velto_test {

class ManifestBytes {
public:
    ManifestBytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    ManifestBytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    ManifestBytes& Byte(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    ManifestBytes& Raw(const std::vector<uint8_t>& v) {
        bytes.insert(bytes.end(), v.begin(), v.end());
        return *this;
    }
    // ASCII key as UTF-16LE with its byte count.
    ManifestBytes& Key(const std::string& ascii) {
        I32(static_cast<int32_t>(ascii.size() * 2));
        for (char c : ascii) Byte(static_cast<uint8_t>(c)).Byte(0);
        return *this;
    }
    ManifestBytes& Header(uint32_t res, uint32_t code, uint32_t app, int32_t count) {
        return U32(res).U32(code).U32(app).I32(count);
    }
    ManifestBytes& Entry(const std::string& key, const std::vector<uint8_t>& md5, uint32_t size, uint8_t downloaded) {
        Key(key).I32(static_cast<int32_t>(md5.size())).Raw(md5).U32(size).Byte(downloaded);
        return *this;
    }
    std::vector<uint8_t> bytes;
};

}  // namespace velto_test
