#include "host/update/MD5Hasher.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

namespace VeltoEngine {

MD5Hasher::MD5Hasher() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_md5(), nullptr) != 1) throw std::bad_alloc();
}

MD5Hasher::~MD5Hasher() { EVP_MD_CTX_free(ctx_); }

void MD5Hasher::Update(std::span<const uint8_t> bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(ctx_, bytes.data(), bytes.size());
}

MD5Digest MD5Hasher::Final() {
    MD5Digest d{};
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_, d.data(), &n);
    EVP_DigestInit_ex(ctx_, EVP_md5(), nullptr);
    return d;
}

MD5Digest MD5Hasher::Of(std::span<const uint8_t> bytes) {
    MD5Hasher h;
    h.Update(bytes);
    return h.Final();
}

std::optional<MD5Digest> MD5Hasher::OfFile(const std::filesystem::path& path, uint64_t* size, std::string* error) {
    auto fail = [&](const char* what) -> std::optional<MD5Digest> {
        if (error) *error = std::string(what) + " " + path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("cannot open");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    MD5Hasher h;
    std::vector<uint8_t> buffer(size_t(1) << 20);
    uint64_t total = 0;
    for (;;) {
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail("cannot read");
        }
        if (got == 0) break;
        h.Update(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(got)));
        total += static_cast<uint64_t>(got);
    }
    if (size) *size = total;
    return h.Final();
}

std::string MD5Hasher::Hex(std::span<const uint8_t> digest) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(digest.size() * 2);
    for (uint8_t b : digest) {
        s += kHex[b >> 4];
        s += kHex[b & 15];
    }
    return s;
}

}  // namespace VeltoEngine
