/*
 * Computes one-shot SHA-256 digests of bytes in memory or of a file, each call with its own local
 * hasher, so calls share no state.
 */
#include "host/update/Sha256Hasher.h"

#include <openssl/evp.h>

namespace VeltoEngine {

Sha256Hasher::Sha256Hasher() : hasher_(EVP_sha256()) {}

Sha256Digest Sha256Hasher::Of(std::span<const uint8_t> bytes) {
    Sha256Hasher h;
    h.Update(bytes);
    return h.Final();
}

std::optional<Sha256Digest> Sha256Hasher::OfFile(const std::filesystem::path& path, std::string* error) {
    Sha256Hasher h;
    if (!h.hasher_.UpdateFromFile(path, nullptr, error)) return std::nullopt;
    return h.Final();
}

}  // namespace VeltoEngine
