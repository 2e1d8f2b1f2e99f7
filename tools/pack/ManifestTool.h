#pragma once
// Manifest steps of the content pipeline: build one from a content folder,
// read any manifest (plain or LZMA-compressed), print it as JSON.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "host/update/AbVersion.h"

namespace velto::pack {

struct Versions {
    uint32_t resourceVersion = 0;
    uint32_t codeVersion = 0;
    uint32_t appSize = 0;
};

// The manifest of every file under `dir` (downloaded flags 0). `skip`, when
// it lies inside `dir`, is left out (the manifest's own file on a rerun).
std::optional<VeltoEngine::AbVersion> BuildManifest(const std::filesystem::path& dir, const Versions& versions,
                                                    std::string* error, const std::filesystem::path& skip = {});
// The packaged and the local manifest's file name; never a content key,
// since a download of it would overwrite the device's manifest.
inline constexpr const char* kVersionFile = "velto.bytes";

// The manifest of every file under `dir`, for the package or the server:
// as BuildManifest, and a content file named kVersionFile is an error.
std::optional<VeltoEngine::AbVersion> BuildContentManifest(const std::filesystem::path& dir, const Versions& versions,
                                                           std::string* error, const std::filesystem::path& skip = {});
// Reads a manifest file as stored in the package or the data folder, or as
// the server's LZMA-compressed copy.
std::optional<VeltoEngine::AbVersion> ReadAnyManifest(const std::filesystem::path& file, std::string* error);
// Versions first, then every entry in file order: key, MD5 in hex, size,
// downloaded flag.
std::string ManifestJson(const VeltoEngine::AbVersion& manifest);

// Strict decimal for command-line numbers: digits only, within 32 bits.
std::optional<uint32_t> ParseUInt32(const std::string& text);

}  // namespace velto::pack
