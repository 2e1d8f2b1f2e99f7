#pragma once
// A detached signature of one served file ("velto.bytes.sig" beside
// "velto.bytes", "config.xml.sig", "serverlist.json.sig"). UTF-8 text, one
// field a line, each line ended by "\n", in this order:
//
//   velto-signature 1
//   signs KIND                        manifest | config | serverlist
//   key KEYID                         16 hex digits naming the public key
//   sha256 HEX                        SHA-256 of the signed file as served
//   file HEX KEY                      manifest only: one line per content
//   ...                               file, the SHA-256 of the file as the
//                                     device stores it (unpacked), then its
//                                     manifest key (the rest of the line)
//   ed25519 HEX                       the signature, 128 hex digits
//
// The Ed25519 signature covers every byte before the "ed25519 " line. Hex
// is lower case. Nothing else may appear: a line out of place, an unknown
// field, a second signature line or bytes after it fail the whole file.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/update/Sha256Hasher.h"

namespace VeltoEngine {

class TrustKey;

class SignatureFile {
public:
    // What a signature file may sign.
    static constexpr const char* kManifest = "manifest";
    static constexpr const char* kConfig = "config";
    static constexpr const char* kServerList = "serverlist";
    // Its name beside the file it signs.
    static constexpr const char* kSuffix = ".sig";
    // Larger than any signature file a content set needs.
    static constexpr size_t kMaxBytes = size_t(32) << 20;

    std::string kind;
    std::string keyId;
    Sha256Digest sha256{};
    // Manifest only: key -> SHA-256 of the stored file, in file order.
    std::vector<std::pair<std::string, Sha256Digest>> files;

    // Everything up to the signature line; the signer appends
    // "ed25519 " + hex + "\n" to it.
    std::string Body() const;

    // Reads and checks a signature file against the bytes it signs: its
    // form, that `key` made it, that it signs `kind`, and the digest of
    // `signedBytes`. None, with a reason fit for the log, otherwise.
    static std::optional<SignatureFile> Verify(std::span<const uint8_t> sigBytes, std::span<const uint8_t> signedBytes,
                                               std::string_view kind, const TrustKey& key, std::string* error);
    // The form only (velto-pack verify reports the key it names).
    static std::optional<SignatureFile> Parse(std::span<const uint8_t> sigBytes, std::string* error,
                                              std::span<const uint8_t>* body = nullptr,
                                              std::vector<uint8_t>* signature = nullptr);

    // The content digests by key.
    std::unordered_map<std::string, Sha256Digest> FileMap() const;

    static std::string Hex(std::span<const uint8_t> bytes);
};

}  // namespace VeltoEngine
