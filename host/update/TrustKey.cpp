/*
 * Turns PEM text into an Ed25519 public key and checks signatures with it through OpenSSL.
 * Configured picks the text and leaves the reading to FromPem; a default-built TrustKey holds no
 * key, and its Verify answers false. After a failed OpenSSL call the thread's error queue is
 * cleared, so later calls don't find stale entries.
 */
#include "host/update/TrustKey.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "host/core/ConstTable.h"
#include "host/update/MD5Hasher.h"
#include "host/update/Sha256Hasher.h"
#include "host/update/UpdateSettings.h"

namespace VeltoEngine {

std::string TrustKey::KeyIdOf(std::span<const uint8_t> raw) {
    const Sha256Digest d = Sha256Hasher::Of(raw);
    // The first 8 of the 32 digest bytes make the 16 hex digits.
    return MD5Hasher::Hex(std::span<const uint8_t>(d.data(), 8));
}

std::optional<TrustKey> TrustKey::FromPem(std::string_view pem, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<TrustKey> {
        if (error) *error = why;
        ERR_clear_error();
        return std::nullopt;
    };
    // The limit also keeps the size within the int that BIO_new_mem_buf takes.
    if (pem.size() > 64 * 1024) return fail("the trust key is not a PEM public key (too long)");
    // Pasted into a setting, the text may come indented: each line trimmed.
    std::string text;
    for (size_t pos = 0; pos < pem.size();) {
        size_t end = pem.find('\n', pos);
        if (end == std::string_view::npos) end = pem.size();
        std::string_view line = pem.substr(pos, end - pos);
        pos = end + 1;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        text.append(line);
        text += '\n';
    }
    // The BIO reads text in place without a copy, so text must outlive it and stay unchanged.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())),
                                                  &BIO_free);
    if (!bio) return fail("out of memory reading the trust key");
    EVP_PKEY* raw = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
    if (!raw) return fail("the trust key is not a PEM public key (-----BEGIN PUBLIC KEY-----)");
    // Owned from here on, so the failure returns below free it; copies of a TrustKey share it.
    std::shared_ptr<EVP_PKEY> key(raw, &EVP_PKEY_free);
    if (EVP_PKEY_id(raw) != EVP_PKEY_ED25519) return fail("the trust key is not an Ed25519 key");
    uint8_t bytes[32];
    size_t length = sizeof bytes;
    if (EVP_PKEY_get_raw_public_key(raw, bytes, &length) != 1 || length != sizeof bytes)
        return fail("cannot read the trust key's bytes");
    TrustKey k;
    k.key_ = std::move(key);
    k.keyId_ = KeyIdOf(std::span<const uint8_t>(bytes, length));
    return k;
}

std::optional<TrustKey> TrustKey::Configured(std::string* error) {
    // None with an empty error means no key is set; none with a reason means the key could not be
    // read.
    if (error) error->clear();
    std::string pem = GetUpdateSettings().trustKeyPem;
    if (pem.empty()) pem = ConstTable::TrustKey;
    if (pem.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    return FromPem(pem, error);
}

bool TrustKey::Verify(std::span<const uint8_t> message, std::span<const uint8_t> signature) const {
    if (!key_ || signature.size() != 64) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; OpenSSL wants the whole message in
    // one call for it.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1) {
        ERR_clear_error();
        return false;
    }
    const int ok = EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size());
    ERR_clear_error();
    // Errors can come back negative, so only 1 counts as verified.
    return ok == 1;
}

}  // namespace VeltoEngine
