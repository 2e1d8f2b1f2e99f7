#include "tools/pack/TreeSignature.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/files/AtomicFile.h"
#include "host/net/BinaryStream.h"
#include "host/net/LZMAUtility.h"
#include "host/update/MD5Hasher.h"
#include "host/update/SignatureFile.h"

namespace velto::pack {
namespace fs = std::filesystem;
using VeltoEngine::SignatureFile;

namespace {

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

std::optional<std::vector<uint8_t>> Read(const fs::path& file) {
    return VeltoEngine::BinaryStream::GetFileBinaryData(file);
}

}  // namespace

std::optional<std::string> SignatureText(const SigningKey& key, std::string_view kind, std::span<const uint8_t> bytes,
                                         const std::vector<std::pair<std::string, VeltoEngine::Sha256Digest>>& files,
                                         std::string* error) {
    SignatureFile sig;
    sig.kind = kind;
    sig.keyId = key.KeyId();
    sig.sha256 = VeltoEngine::Sha256Hasher::Of(bytes);
    for (const auto& [name, digest] : files) {
        // A key is the rest of its line.
        if (name.find_first_of("\r\n") != std::string::npos || !VeltoEngine::AbVersion::IsValidKey(name)) {
            Fail(error, "the content key \"" + name + "\" cannot be signed");
            return std::nullopt;
        }
    }
    sig.files = files;
    std::string text = sig.Body();
    const auto signature =
        key.Sign(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (signature.empty()) {
        Fail(error, "cannot sign");
        return std::nullopt;
    }
    text += "ed25519 " + SignatureFile::Hex(signature) + "\n";
    return text;
}

bool SignFile(const fs::path& file, std::string_view kind, const SigningKey& key, std::string* error) {
    auto bytes = Read(file);
    if (!bytes) return Fail(error, "cannot read " + file.string());
    auto text = SignatureText(key, kind, *bytes, {}, error);
    return text && engine::WriteFileAtomic(fs::path(file.string() + SignatureFile::kSuffix), *text, error);
}

bool VerifyServerTree(const fs::path& tree, const VeltoEngine::TrustKey& key, std::vector<std::string>& checked,
                      std::vector<std::string>& problems) {
    engine::ScopedLogCapture quiet;
    // The file and its signature; the signature's content when it holds.
    auto verify = [&](const fs::path& file, const char* kind) -> std::optional<SignatureFile> {
        const std::string rel = fs::relative(file, tree).generic_string();
        auto bytes = Read(file);
        if (!bytes) {
            problems.push_back(rel + ": missing");
            return std::nullopt;
        }
        auto sigBytes = Read(file.string() + SignatureFile::kSuffix);
        if (!sigBytes) {
            problems.push_back(rel + ": not signed (no " + rel + SignatureFile::kSuffix + ")");
            return std::nullopt;
        }
        std::string why;
        auto sig = SignatureFile::Verify(*sigBytes, *bytes, kind, key, &why);
        if (!sig) problems.push_back(rel + ": " + why);
        else checked.push_back(rel + ": signature good");
        return sig;
    };
    verify(tree / "serverlist/config.xml", SignatureFile::kConfig);
    verify(tree / "serverlist/serverlist.json", SignatureFile::kServerList);

    std::error_code ec;
    size_t channels = 0;
    for (const auto& entry : fs::directory_iterator(tree / "platforms", ec)) {
        const fs::path manifestFile = entry.path() / "velto.bytes";
        if (!entry.is_directory() || !fs::is_regular_file(manifestFile)) continue;
        ++channels;
        auto sig = verify(manifestFile, SignatureFile::kManifest);
        if (!sig) continue;
        const std::string channel = entry.path().filename().string();
        auto packed = Read(manifestFile);
        std::string why;
        auto plain = packed ? VeltoEngine::LZMAUtility::DecompressToStream(*packed, packed->size(), 0, &why)
                            : std::nullopt;
        if (!plain) {
            problems.push_back("platforms/" + channel + "/velto.bytes: cannot unpack: " + why);
            continue;
        }
        VeltoEngine::AbVersion manifest(std::move(*plain));
        if (!manifest.Parsed()) {
            problems.push_back("platforms/" + channel + "/velto.bytes: " + manifest.ParseError());
            continue;
        }
        const auto digests = sig->FileMap();
        for (const auto& [name, digest] : digests)
            if (!manifest.fileMD5DataList.ContainsKey(name))
                problems.push_back("platforms/" + channel + "/velto.bytes.sig: lists " + name +
                                   ", which the manifest does not");
        const fs::path versionDir = entry.path() / std::to_string(manifest.ResourceVersion);
        for (const auto& [name, expected] : manifest.fileMD5DataList) {
            const std::string rel = "platforms/" + channel + "/" + std::to_string(manifest.ResourceVersion) + "/" + name;
            auto it = digests.find(name);
            if (it == digests.end()) {
                problems.push_back(rel + ": the signature has no SHA-256 for it");
                continue;
            }
            auto stored = Read(versionDir / name);
            if (!stored) {
                problems.push_back(rel + ": missing");
                continue;
            }
            auto content = VeltoEngine::LZMAUtility::DecompressToStream(*stored, stored->size(), 0, &why);
            if (!content) {
                problems.push_back(rel + ": cannot unpack: " + why);
                continue;
            }
            const auto md5 = VeltoEngine::MD5Hasher::Of(*content);
            if (content->size() != expected.size ||
                !std::equal(md5.begin(), md5.end(), expected.md5.begin(), expected.md5.end())) {
                problems.push_back(rel + ": not the file the manifest lists (size or MD5)");
                continue;
            }
            if (VeltoEngine::Sha256Hasher::Of(*content) != it->second) {
                problems.push_back(rel + ": not the file signed (SHA-256)");
                continue;
            }
            checked.push_back(rel + ": good");
        }
    }
    if (channels == 0) problems.push_back("platforms/: no channel with a manifest");
    return problems.empty();
}

}  // namespace velto::pack
