#pragma once
// Lays out a content set the way the update service downloads it:
//   serverlist/config.xml                   global configuration
//   serverlist/serverlist.json              server list and white list
//   platforms/<channel>/velto.bytes         the manifest, LZMA-compressed
//   platforms/<channel>/<version>/<key>     each content file, LZMA-compressed
// Content files are written before the manifest that lists them, and every
// file is replaced atomically, so a client polling the tree while it is
// rebuilt never sees a manifest naming a file that is not there yet. Other
// version folders are left alone.
//
// With a signing key, each of the three served files gets its signature
// file beside it (TreeSignature.h), written before the file it signs;
// without one, signatures left by an earlier signed build are removed, so
// a tree never claims a signature that does not match.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "host/update/AbVersion.h"
#include "tools/pack/ManifestTool.h"
#include "tools/pack/SigningKey.h"

namespace velto::pack {

struct ConfigOptions {
    std::string channel;      // distribution channel: the platforms/ folder name
    std::string baseUrl;      // where the tree is served; content URLs start here
    std::string manifestUrl;  // where platforms/ for the manifest is served; default baseUrl
    std::string appId;        // the channel's store identifier
    std::string adsInfo;      // the channel's advertising configuration name; empty: none
};

struct ServerListOptions {
    std::string notice;         // notice text (all three languages)
    std::string gameServerUrl;  // one game server entry when set
    std::filesystem::path file; // a ready server list to use instead (checked, copied as it is)
};

struct ServerTreeOptions {
    Versions versions;
    ConfigOptions config;
    ServerListOptions serverList;
    unsigned jobs = 0;  // parallel compressions; 0: one per core, at most 8
    const SigningKey* signKey = nullptr;  // none: the tree is not signed
};

struct ServerTreeResult {
    VeltoEngine::AbVersion manifest;
    uint64_t contentBytes = 0;
    uint64_t compressedBytes = 0;
};

bool BuildServerTree(const std::filesystem::path& src, const std::filesystem::path& out,
                     const ServerTreeOptions& options, std::string* error, ServerTreeResult* result = nullptr);

// The global configuration file, as the host's reader expects it.
std::optional<std::string> ConfigXml(const ConfigOptions& options, std::string* error);
// Signed like the tree when `signKey` is given; otherwise an old signature
// of it is removed.
bool WriteConfig(const std::filesystem::path& out, const ConfigOptions& options, std::string* error,
                 const SigningKey* signKey = nullptr);
// The server list file: generated from the options, or the given file once
// it has the expected shape.
std::optional<std::string> ServerListJson(const ServerListOptions& options, std::string* error);

}  // namespace velto::pack
