#include "host/update/Sha256Hasher.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

namespace VeltoEngine {

Sha256Hasher::Sha256Hasher() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

Sha256Hasher::~Sha256Hasher() { EVP_MD_CTX_free(ctx_); }

void Sha256Hasher::Update(std::span<const uint8_t> bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(ctx_, bytes.data(), bytes.size());
}

Sha256Digest Sha256Hasher::Final() {
    Sha256Digest d{};
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_, d.data(), &n);
    EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr);
    return d;
}

Sha256Digest Sha256Hasher::Of(std::span<const uint8_t> bytes) {
    Sha256Hasher h;
    h.Update(bytes);
    return h.Final();
}

std::optional<Sha256Digest> Sha256Hasher::OfFile(const std::filesystem::path& path, std::string* error) {
    auto fail = [&](const char* what) -> std::optional<Sha256Digest> {
        if (error) *error = std::string(what) + " " + path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("cannot open");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    Sha256Hasher h;
    std::vector<uint8_t> buffer(size_t(1) << 20);
    for (;;) {
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail("cannot read");
        }
        if (got == 0) break;
        h.Update(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(got)));
    }
    return h.Final();
}

}  // namespace VeltoEngine
