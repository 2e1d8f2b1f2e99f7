#pragma once
// The private half of a content-signing key pair: an Ed25519 key kept as
// PKCS#8 PEM ("-----BEGIN PRIVATE KEY-----"), its public half as
// SubjectPublicKeyInfo PEM. Only the pipeline signs; devices hold the public
// key (TrustKey).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

namespace velto::pack {

class SigningKey {
public:
    static std::optional<SigningKey> Generate(std::string* error);
    static std::optional<SigningKey> FromPem(std::string_view pem, std::string* error);
    static std::optional<SigningKey> FromFile(const std::filesystem::path& file, std::string* error);

    std::string PrivatePem() const;
    std::string PublicPem() const;
    // The name signature files give the key (TrustKey::KeyId of its public half).
    const std::string& KeyId() const { return keyId_; }
    // 64 bytes of Ed25519 signature.
    std::vector<uint8_t> Sign(std::span<const uint8_t> message) const;

private:
    bool Init(std::string* error);
    std::shared_ptr<EVP_PKEY> key_;
    std::string keyId_;
};

// Writes a new key pair: the private key readable by its owner only. Refuses
// to replace an existing file (a lost signing key cannot be made again).
bool WriteKeyPair(const std::filesystem::path& privateFile, const std::filesystem::path& publicFile,
                  std::string* error, std::string* keyId = nullptr);

}  // namespace velto::pack
