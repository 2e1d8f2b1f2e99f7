/*
 * Writes the output tree for one channel: the compressed content files in a folder per resource
 * version, the packed manifest above them, and the configuration and server list beside the
 * platforms. BuildServerTree first makes the configuration, server list and manifest in memory,
 * then compresses the content on several threads, and writes the manifest and the two lists last.
 * With a signing key, the source digests taken during compression go into the manifest's
 * signature; without one, old signatures are removed. WriteConfig uses the same steps to write the
 * configuration alone.
 */
#include "tools/pack/ServerTree.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "engine/files/AtomicFile.h"
#include "engine/files/SafePath.h"
#include "host/net/BinaryStream.h"
#include "host/net/LZMAUtility.h"
#include "host/update/SignatureFile.h"
#include "host/update/Sha256Hasher.h"
#include "tools/pack/TreeSignature.h"

namespace velto::pack {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The result is always false, so a bool function can return the call directly; those returning an
// optional call it and then return nullopt.
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

std::string WithSlash(std::string url) {
    if (!url.empty() && url.back() != '/') url += '/';
    return url;
}

// Also true when both are the same folder, since the relative path is then ".". Neither path has
// to exist, and paths with no common root give an empty result, which counts as outside.
bool IsInside(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const fs::path rel = fs::weakly_canonical(inner, ec).lexically_relative(fs::weakly_canonical(outer, ec));
    return !ec && !rel.empty() && *rel.begin() != "..";
}

// Checks the parts of a server list the host reads: the types of every key
// it knows. Unknown keys are allowed.
bool CheckServerListShape(const json& j, std::string& why) {
    // The comma stores the reason and then yields false, so each check is a single return.
    if (!j.is_object()) return why = "the server list must be a JSON object", false;
    for (const char* key : {"noticetips", "chineseNoticetips", "englishNoticetips"})
        if (j.contains(key) && !j[key].is_string()) return why = std::string(key) + " must be a string", false;
    if (j.contains("servers")) {
        if (!j["servers"].is_array()) return why = "servers must be an array", false;
        for (const auto& s : j["servers"]) {
            if (!s.is_object()) return why = "each server must be an object", false;
            // A whole number such as 1 passes; 1.0 and "1" do not.
            if (s.contains("ServerId") && !s["ServerId"].is_number_integer())
                return why = "ServerId must be an integer", false;
            for (const char* key : {"ServerName", "ServerChineseName", "ServerEnglishName", "HttpConnectIP"})
                if (s.contains(key) && !s[key].is_string()) return why = std::string(key) + " must be a string", false;
        }
    }
    if (j.contains("whitelist")) {
        const json& w = j["whitelist"];
        if (!w.is_object()) return why = "whitelist must be an object", false;
        for (const char* key : {"Ips", "AccountNames"}) {
            if (!w.contains(key)) continue;
            // An empty array passes, as all_of is true for an empty range.
            if (!w[key].is_array() || !std::all_of(w[key].begin(), w[key].end(), [](const json& v) { return v.is_string(); }))
                return why = std::string("whitelist.") + key + " must be an array of strings", false;
        }
    }
    return true;
}

// Writes `bytes` to `file`, signed first when there is a key; without one an
// old signature goes, since it no longer matches.
bool WriteSigned(const fs::path& file, std::span<const uint8_t> bytes, const char* kind, const SigningKey* key,
                 const std::vector<std::pair<std::string, VeltoEngine::Sha256Digest>>& files, std::string* error) {
    // The suffix goes after the full file name, extension included.
    const fs::path sigFile = file.string() + VeltoEngine::SignatureFile::kSuffix;
    if (key) {
        auto text = SignatureText(*key, kind, bytes, files, error);
        // The signature goes first, so if signing or this write fails, `file` still has its old
        // content.
        if (!text || !engine::WriteFileAtomic(sigFile, std::string_view(*text), error)) return false;
    } else {
        std::error_code ec;
        // Removing a file that is not there sets no error, so a first unsigned run gets through.
        fs::remove(sigFile, ec);
        if (ec) return Fail(error, "cannot remove the old signature " + sigFile.string() + ": " + ec.message());
    }
    return engine::WriteFileAtomic(file, bytes, error);
}

// The span only points into `text`, which must outlive it.
std::span<const uint8_t> Bytes(const std::string& text) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Compresses every listed file into `folder`, `jobs` at a time; with
// `digests`, also takes the SHA-256 of each source file, in list order.
bool CompressAll(const fs::path& src, const fs::path& folder, const VeltoEngine::AbFileVersionMap& entries,
                 unsigned jobs, uint64_t& compressed, std::string& why,
                 std::vector<VeltoEngine::Sha256Digest>* digests = nullptr) {
    // Pointers to the map's own keys let the workers pick files by index. Their order is the map's
    // order, and BuildServerTree counts on that to pair digests with names.
    std::vector<const std::string*> keys;
    for (const auto& [key, entry] : entries) keys.push_back(&key);
    // Sized before any thread starts: each worker then fills only the slots of the indexes it
    // took, which needs no lock.
    if (digests) digests->assign(keys.size(), VeltoEngine::Sha256Digest{});
    std::atomic<size_t> next{0};
    std::atomic<uint64_t> total{0};
    std::atomic<bool> failed{false};
    std::mutex whyMutex;
    auto work = [&] {
        // The atomic increment gives each index to exactly one worker. After a failure no new file
        // is started, but files already under way run to their end.
        for (size_t i; !failed && (i = next++) < keys.size();) {
            std::string err;
            auto length = VeltoEngine::LZMAUtility::CompressToFile(src / *keys[i], folder / *keys[i], &err);
            if (!length) {
                std::lock_guard lock(whyMutex);
                // exchange returns the earlier value, so only the first failure sets `why` and
                // later ones cannot overwrite it.
                if (!failed.exchange(true)) why = err;
                return;
            }
            total += *length;
            if (digests) {
                // The digest is of the source file, not of its compressed copy.
                auto digest = VeltoEngine::Sha256Hasher::OfFile(src / *keys[i], &err);
                if (!digest) {
                    std::lock_guard lock(whyMutex);
                    if (!failed.exchange(true)) why = err;
                    return;
                }
                (*digests)[i] = *digest;
            }
        }
    };
    // At least one job and no more than there are files: 8 jobs for 3 files become 3, and an empty
    // folder still gets 1.
    jobs = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(std::max<size_t>(keys.size(), 1))));
    std::vector<std::thread> workers;
    // Counting starts at 1 because the calling thread works too: 3 jobs mean two new threads and
    // this one.
    for (unsigned j = 1; j < jobs; ++j) workers.emplace_back(work);
    work();
    // The workers hold references to this function's locals, so all must end before `total` and
    // `failed` are read and the function returns.
    for (auto& t : workers) t.join();
    compressed = total;
    return !failed;
}

}  // namespace

std::optional<std::string> ConfigXml(const ConfigOptions& options, std::string* error) {
    // BuildServerTree uses the channel as a folder under "platforms", so it has to be a single
    // safe name.
    if (!engine::IsSafeFileName(options.channel)) {
        Fail(error, "the channel \"" + options.channel + "\" cannot be a folder name");
        return std::nullopt;
    }
    if (options.baseUrl.empty()) {
        Fail(error, "a base URL is needed");
        return std::nullopt;
    }
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    auto root = doc.append_child("Config");
    auto android = root.append_child("DownloadAndroid");
    // pugixml copies the value, so the temporary string may go at the end of the statement.
    android.append_attribute("BaseUrl") = WithSlash(options.baseUrl).c_str();
    android.append_attribute("ServerVersionFileURL") =
        WithSlash(options.manifestUrl.empty() ? options.baseUrl : options.manifestUrl).c_str();
    android.append_attribute("chargeURL") = "";
    auto platform = android.append_child("platform");
    platform.append_attribute("Name") = options.channel.c_str();
    platform.append_attribute("AppID") = options.appId.c_str();
    platform.append_attribute("AdsInfo") = options.adsInfo.c_str();
    // The ads entry carries the same name as the platform's AdsInfo attribute; with no name the
    // whole block is left out.
    if (!options.adsInfo.empty()) {
        auto ads = root.append_child("AdsConfigs").append_child("Android").append_child("ads");
        ads.append_attribute("name") = options.adsInfo.c_str();
        for (const char* key : {"id", "bannelId", "insertId", "videoId"}) ads.append_attribute(key) = "";
    }
    std::ostringstream text;
    doc.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    return text.str();
}

bool WriteConfig(const fs::path& out, const ConfigOptions& options, std::string* error, const SigningKey* signKey) {
    auto xml = ConfigXml(options, error);
    // If the XML cannot be made, nothing is written and an existing configuration stays.
    return xml && WriteSigned(out / "serverlist/config.xml", Bytes(*xml), VeltoEngine::SignatureFile::kConfig, signKey,
                              {}, error);
}

std::optional<std::string> ServerListJson(const ServerListOptions& options, std::string* error) {
    std::string why;
    // A given file wins over the other options. It is only checked, then returned exactly as read,
    // so its layout and unknown keys are kept.
    if (!options.file.empty()) {
        auto bytes = VeltoEngine::BinaryStream::GetFileBinaryData(options.file);
        if (!bytes) {
            Fail(error, "cannot read " + options.file.string());
            return std::nullopt;
        }
        std::string text(bytes->begin(), bytes->end());
        // With exceptions turned off, bad input gives a discarded value, which is tested next.
        json j = json::parse(text, nullptr, false);
        if (j.is_discarded()) why = "not JSON";
        else CheckServerListShape(j, why);
        if (!why.empty()) {
            Fail(error, options.file.string() + ": " + why);
            return std::nullopt;
        }
        return text;
    }
    nlohmann::ordered_json j;
    j["noticetips"] = options.notice;
    j["chineseNoticetips"] = options.notice;
    j["englishNoticetips"] = options.notice;
    j["servers"] = nlohmann::ordered_json::array();
    // Without a game server URL, "servers" stays an empty array.
    if (!options.gameServerUrl.empty())
        j["servers"].push_back({{"ServerId", 1},
                                {"ServerName", "local"},
                                {"ServerChineseName", "本地服务器"},
                                {"ServerEnglishName", "local"},
                                {"HttpConnectIP", options.gameServerUrl}});
    j["whitelist"] = {{"Ips", json::array()}, {"AccountNames", json::array()}};
    return j.dump(2) + "\n";
}

bool BuildServerTree(const fs::path& src, const fs::path& out, const ServerTreeOptions& options, std::string* error,
                     ServerTreeResult* result) {
    // Otherwise the next run would take its own output for content.
    if (IsInside(out, src))
        return Fail(error, "the output folder must not lie inside the content folder");
    // Check everything that can be wrong before writing anything.
    auto config = ConfigXml(options.config, error);
    if (!config) return false;
    auto serverList = ServerListJson(options.serverList, error);
    if (!serverList) return false;
    auto manifest = BuildContentManifest(src, options.versions, error);
    if (!manifest) return false;

    const fs::path channelDir = out / "platforms" / options.config.channel;
    // Channel "demo" at resource version 7 goes to platforms/demo/7, so another version's files
    // are not overwritten, while the manifest keeps one fixed place per channel.
    const fs::path versionDir = channelDir / std::to_string(options.versions.resourceVersion);
    // 0 means choose here: one job per hardware thread, at most 8, and 1 when the count is unknown
    // and reported as 0.
    unsigned jobs = options.jobs ? options.jobs : std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    uint64_t compressed = 0;
    std::string why;
    std::vector<VeltoEngine::Sha256Digest> digests;
    const SigningKey* key = options.signKey;
    // The content comes before the manifest, so a failure here leaves the channel's previous
    // manifest in place.
    if (!CompressAll(src, versionDir, manifest->fileMD5DataList, jobs, compressed, why, key ? &digests : nullptr))
        return Fail(error, why);

    auto plain = manifest->ToBytes();
    if (!plain) return Fail(error, "cannot encode the manifest");
    auto packed = VeltoEngine::LZMAUtility::CompressToStream(*plain, &why);
    if (!packed) return Fail(error, why);
    std::vector<std::pair<std::string, VeltoEngine::Sha256Digest>> signedFiles;
    size_t i = 0;
    // The digests were stored in this map's order and the map has not changed since, so a running
    // index pairs them.
    if (key)
        for (const auto& [name, entry] : manifest->fileMD5DataList) signedFiles.emplace_back(name, digests[i++]);
    using VeltoEngine::SignatureFile;
    // The first failure ends the chain; files written before it stay.
    if (!WriteSigned(channelDir / kVersionFile, *packed, SignatureFile::kManifest, key, signedFiles, error) ||
        !WriteSigned(out / "serverlist/config.xml", Bytes(*config), SignatureFile::kConfig, key, {}, error) ||
        !WriteSigned(out / "serverlist/serverlist.json", Bytes(*serverList), SignatureFile::kServerList, key, {},
                     error))
        return false;
    if (result) {
        result->contentBytes = 0;
        // The sizes are summed before the manifest is moved into the result below.
        for (const auto& [key, entry] : manifest->fileMD5DataList) result->contentBytes += entry.size;
        result->compressedBytes = compressed;
        result->manifest = std::move(*manifest);
    }
    return true;
}

}  // namespace velto::pack
