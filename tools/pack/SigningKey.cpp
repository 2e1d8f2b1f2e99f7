#include "tools/pack/SigningKey.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include "host/net/BinaryStream.h"
#include "host/update/TrustKey.h"

namespace velto::pack {
namespace fs = std::filesystem;

namespace {

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    ERR_clear_error();
    return false;
}

std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

// Created, never replaced; `mode` from the start, so the private key is
// never readable by others, not even for a moment.
bool WriteNew(const fs::path& file, const std::string& text, mode_t mode, std::string* error) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        return Fail(error, errno == EEXIST ? file.string() + " exists already; it is not replaced"
                                           : "cannot create " + file.string() + ": " + std::strerror(errno));
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(file.c_str());
            return Fail(error, "cannot write " + file.string() + ": " + why);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(file.c_str());
        return Fail(error, "cannot write " + file.string() + ": " + std::strerror(errno));
    }
    return true;
}

}  // namespace

bool SigningKey::Init(std::string* error) {
    if (EVP_PKEY_id(key_.get()) != EVP_PKEY_ED25519) return Fail(error, "the signing key is not an Ed25519 key");
    uint8_t raw[32];
    size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key_.get(), raw, &length) != 1 || length != sizeof raw)
        return Fail(error, "cannot read the signing key's public half");
    keyId_ = VeltoEngine::TrustKey::KeyIdOf(std::span<const uint8_t>(raw, length));
    return true;
}

std::optional<SigningKey> SigningKey::Generate(std::string* error) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    &EVP_PKEY_CTX_free);
    EVP_PKEY* raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1) {
        Fail(error, "cannot make an Ed25519 key");
        return std::nullopt;
    }
    SigningKey k;
    k.key_.reset(raw, &EVP_PKEY_free);
    if (!k.Init(error)) return std::nullopt;
    return k;
}

std::optional<SigningKey> SigningKey::FromPem(std::string_view pem, std::string* error) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  &BIO_free);
    // No passphrase prompt: an encrypted key fails here instead of waiting
    // on a terminal a build machine does not have.
    EVP_PKEY* raw = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, [](char*, int, int, void*) { return 0; },
                                                  nullptr)
                        : nullptr;
    if (!raw) {
        Fail(error, "not a PEM private key (-----BEGIN PRIVATE KEY-----)");
        return std::nullopt;
    }
    SigningKey k;
    k.key_.reset(raw, &EVP_PKEY_free);
    if (!k.Init(error)) return std::nullopt;
    return k;
}

std::optional<SigningKey> SigningKey::FromFile(const fs::path& file, std::string* error) {
    auto bytes = VeltoEngine::BinaryStream::GetFileBinaryData(file);
    if (!bytes) {
        Fail(error, "cannot read " + file.string());
        return std::nullopt;
    }
    std::string why;
    auto key = FromPem(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &why);
    std::fill(bytes->begin(), bytes->end(), uint8_t(0));  // the key's text does not linger
    if (!key) Fail(error, file.string() + ": " + why);
    return key;
}

std::string SigningKey::PrivatePem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || PEM_write_bio_PKCS8PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    return BioText(bio.get());
}

std::string SigningKey::PublicPem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key_.get()) != 1) return {};
    return BioText(bio.get());
}

std::vector<uint8_t> SigningKey::Sign(std::span<const uint8_t> message) const {
    std::vector<uint8_t> signature(64);
    size_t length = signature.size();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature.data(), &length, message.data(), message.size()) != 1 || length != 64) {
        ERR_clear_error();
        return {};
    }
    return signature;
}

bool WriteKeyPair(const fs::path& privateFile, const fs::path& publicFile, std::string* error, std::string* keyId) {
    std::error_code ec;
    if (fs::weakly_canonical(privateFile, ec) == fs::weakly_canonical(publicFile, ec))
        return Fail(error, "the private and the public key need two files");
    for (const auto& f : {privateFile, publicFile})
        if (fs::exists(f, ec)) return Fail(error, f.string() + " exists already; it is not replaced");
    auto key = SigningKey::Generate(error);
    if (!key) return false;
    std::string priv = key->PrivatePem();
    const std::string pub = key->PublicPem();
    if (priv.empty() || pub.empty()) return Fail(error, "cannot encode the key pair as PEM");
    const bool ok = WriteNew(privateFile, priv, 0600, error);
    std::fill(priv.begin(), priv.end(), '\0');
    if (!ok) return false;
    if (!WriteNew(publicFile, pub, 0644, error)) {
        ::unlink(privateFile.c_str());
        return false;
    }
    if (keyId) *keyId = key->KeyId();
    return true;
}

}  // namespace velto::pack
