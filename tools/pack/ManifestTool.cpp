/*
 * Turns a content folder into a version manifest, reads a stored manifest back in either of its
 * forms, and prints one as JSON. Building has two layers: BuildManifest hashes the folder and sets
 * the version numbers, and BuildContentManifest runs it and then refuses keys that cannot be
 * published. A failure comes back as an empty optional, with the reason in `error` where the
 * caller gave one.
 */
#include "tools/pack/ManifestTool.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "host/net/BinaryStream.h"
#include "host/net/LZMAUtility.h"
#include "host/update/ContentRollback.h"
#include "host/update/MD5Hasher.h"
#include "host/update/VersionGenerator.h"

namespace velto::pack {
namespace fs = std::filesystem;
using VeltoEngine::AbVersion;

std::optional<AbVersion> BuildManifest(const fs::path& dir, const Versions& versions, std::string* error,
                                       const fs::path& skip) {
    auto entries = VeltoEngine::VersionGenerator::Instance.GetFileMD5InFolder(dir, error);
    if (!entries) return std::nullopt;
    if (!skip.empty()) {
        std::error_code ec;
        // Both paths are made canonical first, so a relative and an absolute spelling still match,
        // and `skip` need not exist yet. With `dir` "content" and `skip` "content/a/b.bin" the key
        // removed is "a/b.bin"; a `skip` outside `dir` starts with ".." and removes nothing.
        const fs::path rel = fs::weakly_canonical(skip, ec).lexically_relative(fs::weakly_canonical(dir, ec));
        if (!ec && !rel.empty() && *rel.begin() != "..") entries->Remove(rel.generic_string());
    }
    AbVersion manifest;
    manifest.fileMD5DataList = std::move(*entries);
    manifest.ResourceVersion = versions.resourceVersion;
    manifest.CodeVersion = versions.codeVersion;
    manifest.APPSize = versions.appSize;
    return manifest;
}

std::optional<AbVersion> BuildContentManifest(const fs::path& dir, const Versions& versions, std::string* error,
                                              const fs::path& skip) {
    auto manifest = BuildManifest(dir, versions, error, skip);
    // This runs after `skip` was taken out, so a manifest file passed as `skip` does not trip the
    // check on a rerun.
    if (manifest && manifest->fileMD5DataList.ContainsKey(kVersionFile)) {
        if (error)
            *error = "the content folder holds " + std::string(kVersionFile) +
                     ", the manifest's own name: a download of it would replace the device's manifest";
        return std::nullopt;
    }
    if (manifest) {
        for (const auto& [key, entry] : manifest->fileMD5DataList) {
            if (VeltoEngine::ContentRollback::IsReservedKey(key)) {
                if (error)
                    *error = "the content folder holds " + key + ": names starting with \"" +
                             std::string(VeltoEngine::ContentRollback::kReservedPrefix) +
                             "\" are the host's own beside the content";
                return std::nullopt;
            }
            // A signature file names a key on one line.
            if (key.find_first_of("\r\n") != std::string::npos) {
                if (error) *error = "the content file name \"" + key + "\" holds a line break";
                return std::nullopt;
            }
        }
    }
    return manifest;
}

std::optional<AbVersion> ReadAnyManifest(const fs::path& file, std::string* error) {
    auto bytes = VeltoEngine::BinaryStream::GetFileBinaryData(file);
    if (!bytes) {
        if (error) *error = "cannot read " + file.string();
        return std::nullopt;
    }
    // Both readings are tried; their own error lines would only be noise
    // here, the reason comes back in `error`.
    engine::ScopedLogCapture quiet;
    // The bytes do not say which form they are in, so the parse result decides: plain first, LZMA
    // only when that fails.
    AbVersion plain(*bytes);
    if (plain.Parsed()) return plain;
    std::string lzmaError;
    auto unpacked = VeltoEngine::LZMAUtility::DecompressToStream(*bytes, bytes->size(), 0, &lzmaError);
    if (unpacked) {
        AbVersion packed(std::move(*unpacked));
        if (packed.Parsed()) return packed;
        // Unpacking worked but the content did not parse, so the parse reason takes the place of
        // the empty LZMA one in the message below.
        lzmaError = packed.ParseError();
    }
    if (error)
        *error = file.string() + " is not a version manifest (as plain bytes: " + plain.ParseError() +
                 "; as LZMA: " + lzmaError + ")";
    return std::nullopt;
}

std::string ManifestJson(const AbVersion& manifest) {
    // ordered_json keeps the order of insertion; the default json type would sort the keys by
    // name.
    nlohmann::ordered_json json;
    json["ResourceVersion"] = manifest.ResourceVersion;
    json["CodeVersion"] = manifest.CodeVersion;
    json["APPSize"] = manifest.APPSize;
    json["entries"] = nlohmann::ordered_json::array();
    for (const auto& [key, entry] : manifest.fileMD5DataList) {
        nlohmann::ordered_json e;
        e["key"] = key;
        e["md5"] = VeltoEngine::MD5Hasher::Hex(entry.md5);
        e["size"] = entry.size;
        e["downloaded"] = entry.downloaded;
        json["entries"].push_back(std::move(e));
    }
    return json.dump(2) + "\n";
}

std::optional<uint32_t> ParseUInt32(const std::string& text) {
    uint32_t value = 0;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    // Leading zeros pass, so "007" gives 7. "4294967295" is the largest text accepted;
    // "4294967296" sets an out-of-range error and gives nothing.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace velto::pack
