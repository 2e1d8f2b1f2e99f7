#pragma once
// Signatures of a server tree: beside the LZMA manifest of each channel,
// "velto.bytes.sig" covers the manifest's bytes as served and the SHA-256 of
// every content file as the device stores it; "serverlist/config.xml.sig"
// and "serverlist/serverlist.json.sig" cover those files. The form is
// SignatureFile's. Devices with a trust key refuse what does not verify.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/update/AbVersion.h"
#include "host/update/Sha256Hasher.h"
#include "host/update/TrustKey.h"
#include "tools/pack/SigningKey.h"

namespace velto::pack {

// The signature file's bytes for `bytes` of `kind`; `files` for a manifest.
std::optional<std::string> SignatureText(const SigningKey& key, std::string_view kind, std::span<const uint8_t> bytes,
                                         const std::vector<std::pair<std::string, VeltoEngine::Sha256Digest>>& files,
                                         std::string* error);

// Writes FILE.sig for the file as it is on disk.
bool SignFile(const std::filesystem::path& file, std::string_view kind, const SigningKey& key, std::string* error);

// Checks a whole tree offline as a device with `key` would, and more: every
// signature, every manifest against its signature, and every content file
// of each channel's current version (its MD5, size and SHA-256 after
// unpacking). `checked` gets one line per file checked; false with every
// problem in `problems`.
bool VerifyServerTree(const std::filesystem::path& tree, const VeltoEngine::TrustKey& key,
                      std::vector<std::string>& checked, std::vector<std::string>& problems);

}  // namespace velto::pack
