#pragma once
// MD5 through OpenSSL's EVP interface: the file digests of the version
// manifest. One hasher per thread; the static helpers make their own.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "host/update/EvpHasher.h"

namespace VeltoEngine {

using MD5Digest = std::array<uint8_t, 16>;

class MD5Hasher {
public:
    MD5Hasher();

    void Update(std::span<const uint8_t> bytes) { hasher_.Update(bytes); }
    // The digest of everything given since the last Final; starts over.
    MD5Digest Final() {
        MD5Digest d{};
        hasher_.Final(d.data());
        return d;
    }

    static MD5Digest Of(std::span<const uint8_t> bytes);
    // Streams the file; gives its length in `size`. None when it cannot be read.
    static std::optional<MD5Digest> OfFile(const std::filesystem::path& path, uint64_t* size = nullptr,
                                           std::string* error = nullptr);
    static std::string Hex(std::span<const uint8_t> digest);

private:
    EvpHasher hasher_;
};

}  // namespace VeltoEngine
