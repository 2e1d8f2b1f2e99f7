#pragma once
// SHA-256 through OpenSSL's EVP interface: the digests a signature file
// vouches for. One hasher per thread; the static helpers make their own.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "host/update/EvpHasher.h"

namespace VeltoEngine {

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256Hasher {
public:
    Sha256Hasher();

    void Update(std::span<const uint8_t> bytes) { hasher_.Update(bytes); }
    // The digest of everything given since the last Final; starts over.
    Sha256Digest Final() {
        Sha256Digest d{};
        hasher_.Final(d.data());
        return d;
    }

    static Sha256Digest Of(std::span<const uint8_t> bytes);
    // Streams the file. None when it cannot be read.
    static std::optional<Sha256Digest> OfFile(const std::filesystem::path& path, std::string* error = nullptr);

private:
    EvpHasher hasher_;
};

}  // namespace VeltoEngine
