/*
 * Runs the shared EVP hasher with MD5, using a fresh one for each static digest, so a file that
 * fails midway leaves no bytes in a later result.
 */
#include "host/update/MD5Hasher.h"

#include <openssl/evp.h>

namespace VeltoEngine {

MD5Hasher::MD5Hasher() : hasher_(EVP_md5()) {}

MD5Digest MD5Hasher::Of(std::span<const uint8_t> bytes) {
    MD5Hasher h;
    h.Update(bytes);
    return h.Final();
}

std::optional<MD5Digest> MD5Hasher::OfFile(const std::filesystem::path& path, uint64_t* size, std::string* error) {
    MD5Hasher h;
    if (!h.hasher_.UpdateFromFile(path, size, error)) return std::nullopt;
    return h.Final();
}

std::string MD5Hasher::Hex(std::span<const uint8_t> digest) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(digest.size() * 2);
    for (uint8_t b : digest) {
        // High half first: 0x3f gives 3, then 15, hence "3f".
        s += kHex[b >> 4];
        s += kHex[b & 15];
    }
    return s;
}

}  // namespace VeltoEngine
