#pragma once
// A resource server for update tests: content sets laid out by velto-pack's
// server-tree builder in a temp folder and served by a real HTTP server on
// 127.0.0.1, with faults a test switches on per file (error statuses, a
// connection dropped mid-file, a transfer that stalls, a server that
// ignores Range).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "ContentFiles.h"
#include "TempDir.h"
#include "engine/files/TestStorage.h"
#include "support/TestHttpServer.h"
#include "tools/pack/ManifestTool.h"
#include "tools/pack/ServerTree.h"

namespace velto_test {

struct ContentSet {
    uint32_t resourceVersion = 1;
    uint32_t codeVersion = 1001;
    uint32_t appSize = 0;
    std::map<std::string, std::string> files;  // key -> bytes
};

// Writes the files of a set under `dir`.
inline void WriteContent(const std::filesystem::path& dir, const ContentSet& set) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& [key, bytes] : set.files) TempDir::Write(dir / key, bytes);
}

// The package's assets: the files and, as "velto.bytes", their manifest.
inline Assets PackageAssets(const ContentSet& set) {
    TempDir src;
    WriteContent(src.path() / "c", set);
    std::string error;
    auto manifest = velto::pack::BuildContentManifest(src.path() / "c",
                                                      {set.resourceVersion, set.codeVersion, set.appSize}, &error);
    EXPECT_TRUE(manifest) << error;
    Assets assets(set.files.begin(), set.files.end());
    if (manifest) assets["velto.bytes"] = ToString(*manifest->ToBytes());
    return assets;
}

// Lays `set` out under `root` as velto-pack's server tree for `channel`,
// with content URLs under `baseUrl`.
inline void PublishTree(const std::filesystem::path& root, const ContentSet& set, const std::string& baseUrl,
                        const std::string& channel = "EDITOR", const std::string& appId = "",
                        const velto::pack::SigningKey* signKey = nullptr) {
    TempDir src;
    WriteContent(src.path() / "c", set);
    velto::pack::ServerTreeOptions options;
    options.versions = {set.resourceVersion, set.codeVersion, set.appSize};
    options.config.channel = channel;
    options.config.baseUrl = baseUrl;
    options.config.appId = appId;
    options.signKey = signKey;
    std::string error;
    EXPECT_TRUE(velto::pack::BuildServerTree(src.path() / "c", root, options, &error)) << error;
}

class UpdateServer {
public:
    enum class Fault { None, NotFound, ServerError, DropMidFile, Stall, IgnoreRange };

    UpdateServer() {
        server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
    }

    std::string Base() const { return server_.Base() + "/"; }
    TestHttpServer& http() { return server_; }
    const std::filesystem::path& root() const { return root_; }
    std::string channel = "EDITOR";

    // Lays the set out as the server tree (configuration, server list,
    // manifest, content) for `channel`.
    void Publish(const ContentSet& set, const std::string& appId = "") {
        PublishTree(root_, set, Base(), channel, appId);
    }
    // The same tree, signed with `key`.
    void PublishSigned(const ContentSet& set, const velto::pack::SigningKey& key) {
        PublishTree(root_, set, Base(), channel, "", &key);
    }

    std::filesystem::path ManifestFile() const { return root_ / "platforms" / channel / "velto.bytes"; }
    std::filesystem::path ContentFile(uint32_t version, const std::string& key) const {
        return root_ / "platforms" / channel / std::to_string(version) / key;
    }
    // The URL path of a content file, as requests name it.
    std::string ContentPath(uint32_t version, const std::string& key) const {
        return "/platforms/" + channel + "/" + std::to_string(version) + "/" + key;
    }

    // Faults apply to requests whose path ends with `suffix`, `times` times
    // (-1: until cleared).
    void SetFault(const std::string& suffix, Fault fault, int times = -1) {
        std::lock_guard<std::mutex> lock(mutex_);
        faults_[suffix] = {fault, times};
    }
    void ClearFaults() {
        std::lock_guard<std::mutex> lock(mutex_);
        faults_.clear();
    }
    // Requests seen whose path ends with `suffix`.
    size_t Hits(const std::string& suffix) const {
        size_t n = 0;
        for (const auto& r : server_.Requests())
            if (r.path.size() >= suffix.size() && r.path.compare(r.path.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++n;
        return n;
    }

private:
    Fault TakeFault(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [suffix, f] : faults_) {
            if (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            if (f.second == 0) continue;
            if (f.second > 0) --f.second;
            return f.first;
        }
        return Fault::None;
    }

    void Serve(const httplib::Request& req, httplib::Response& res) {
        const std::string rel = req.matches[1].str();
        std::error_code ec;
        const auto file = root_ / rel;
        if (rel.find("..") != std::string::npos || !std::filesystem::is_regular_file(file, ec)) {
            res.status = 404;
            return;
        }
        std::string body = TempDir::Read(file);
        switch (TakeFault(req.path)) {
            case Fault::NotFound: res.status = 404; res.set_content("<h1>Not Found</h1>", "text/html"); return;
            case Fault::ServerError: res.status = 500; res.set_content("<h1>oops</h1>", "text/html"); return;
            case Fault::IgnoreRange: return TestHttpServer::SendIgnoringRange(res, body);
            case Fault::DropMidFile: {
                auto half = std::make_shared<std::string>(body.substr(0, body.size() / 2));
                res.set_content_provider(body.size(), "application/octet-stream",
                                         [half](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset >= half->size()) return false;
                                             sink.write(half->data() + offset, half->size() - offset);
                                             return true;
                                         });
                return;
            }
            case Fault::Stall: {
                // The headers and the first byte, then nothing until the server
                // stops (libcurl averages its speed over seconds, so more data
                // before the stall would only delay the time-out).
                auto data = std::make_shared<std::string>(std::move(body));
                res.set_content_provider(data->size(), "application/octet-stream",
                                         [this, data](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset >= 1) {
                                                 server_.Stall(std::chrono::seconds(30));
                                                 return false;
                                             }
                                             sink.write(data->data(), 1);
                                             return true;
                                         });
                return;
            }
            case Fault::None: break;
        }
        res.set_content(std::move(body), "application/octet-stream");
    }

    TempDir dir_;
    std::filesystem::path root_ = dir_.path() / "root";
    mutable std::mutex mutex_;
    std::map<std::string, std::pair<Fault, int>> faults_;
    // Last, so it goes first: its threads stop before what they serve from.
    TestHttpServer server_;
};

}  // namespace velto_test
