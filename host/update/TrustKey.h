#pragma once
// The public key a device trusts for the content it downloads: an Ed25519
// key given as PEM (SubjectPublicKeyInfo, "-----BEGIN PUBLIC KEY-----").
// Verifying is read-only, so one key serves every download worker at once.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace VeltoEngine {

class TrustKey {
public:
    // None (with the reason) when the text is not the PEM of an Ed25519
    // public key.
    static std::optional<TrustKey> FromPem(std::string_view pem, std::string* error = nullptr);
    // The key a device is set up with (UpdateSettings::trustKeyPem, else the
    // constant table's); none when neither holds one. A key that does not
    // read is an error for the caller to stop on, not "no key".
    static std::optional<TrustKey> Configured(std::string* error);

    bool Verify(std::span<const uint8_t> message, std::span<const uint8_t> signature) const;
    // 16 hex digits naming the key (a SHA-256 of its 32 raw bytes): what a
    // signature file says it was made with.
    const std::string& KeyId() const { return keyId_; }

    // The name of a raw Ed25519 public key (also for the signing side).
    static std::string KeyIdOf(std::span<const uint8_t> rawPublicKey);

private:
    std::shared_ptr<EVP_PKEY> key_;
    std::string keyId_;
};

}  // namespace VeltoEngine
