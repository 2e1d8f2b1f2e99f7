#pragma once
// A streaming digest through OpenSSL's EVP interface, and the file reader
// the update's digests share (MD5 for the manifest, SHA-256 for what a
// signature vouches for). One hasher per thread.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

typedef struct evp_md_ctx_st EVP_MD_CTX;
typedef struct evp_md_st EVP_MD;

namespace VeltoEngine {

class EvpHasher {
public:
    explicit EvpHasher(const EVP_MD* md);
    ~EvpHasher();
    EvpHasher(const EvpHasher&) = delete;
    EvpHasher& operator=(const EvpHasher&) = delete;

    void Update(std::span<const uint8_t> bytes);
    // Writes the digest of everything given since the last Final to `out`
    // (the digest's size); starts over.
    void Final(uint8_t* out);
    // Streams the file in; gives its length in `size`. False, with the
    // reason in `error`, when it cannot be read.
    bool UpdateFromFile(const std::filesystem::path& path, uint64_t* size, std::string* error);

private:
    const EVP_MD* md_;
    EVP_MD_CTX* ctx_;
};

}  // namespace VeltoEngine
