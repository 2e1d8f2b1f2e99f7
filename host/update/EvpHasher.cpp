/*
 * Feeds memory or a whole file into one OpenSSL digest context, which is ready for input once
 * constructed and again after each Final, so one hasher can serve several messages in turn.
 */
#include "host/update/EvpHasher.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

namespace VeltoEngine {

EvpHasher::EvpHasher(const EVP_MD* md) : md_(md), ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_, md_, nullptr) != 1) {
        // The destructor does not run when a constructor throws, so the context is freed here;
        // freeing a null one does nothing.
        EVP_MD_CTX_free(ctx_);
        throw std::bad_alloc();
    }
}

EvpHasher::~EvpHasher() { EVP_MD_CTX_free(ctx_); }

void EvpHasher::Update(std::span<const uint8_t> bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(ctx_, bytes.data(), bytes.size());
}

void EvpHasher::Final(uint8_t* out) {
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_, out, &n);
    EVP_DigestInit_ex(ctx_, md_, nullptr);
}

bool EvpHasher::UpdateFromFile(const std::filesystem::path& path, uint64_t* size, std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + " " + path.string() + ": " + std::strerror(errno);
        return false;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("cannot open");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<uint8_t> buffer(size_t(1) << 20);
    uint64_t total = 0;
    for (;;) {
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            // A signal may interrupt a read before it delivers data, so the read is repeated.
            // After another error the bytes already read stay in the digest.
            if (errno == EINTR) continue;
            return fail("cannot read");
        }
        if (got == 0) break;
        // A read may fill only part of the buffer, so just the first `got` bytes count.
        Update(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(got)));
        total += static_cast<uint64_t>(got);
    }
    if (size) *size = total;
    return true;
}

}  // namespace VeltoEngine
