#pragma once
// MD5 through OpenSSL's EVP interface: the file digests of the version
// manifest. One hasher per thread; the static helpers make their own.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace VeltoEngine {

using MD5Digest = std::array<uint8_t, 16>;

class MD5Hasher {
public:
    MD5Hasher();
    ~MD5Hasher();
    MD5Hasher(const MD5Hasher&) = delete;
    MD5Hasher& operator=(const MD5Hasher&) = delete;

    void Update(std::span<const uint8_t> bytes);
    // The digest of everything given since the last Final; starts over.
    MD5Digest Final();

    static MD5Digest Of(std::span<const uint8_t> bytes);
    // Streams the file; gives its length in `size`. None when it cannot be read.
    static std::optional<MD5Digest> OfFile(const std::filesystem::path& path, uint64_t* size = nullptr,
                                           std::string* error = nullptr);
    static std::string Hex(std::span<const uint8_t> digest);

private:
    EVP_MD_CTX* ctx_;
};

}  // namespace VeltoEngine
