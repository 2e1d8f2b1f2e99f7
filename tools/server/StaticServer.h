#pragma once
// An embedded static HTTP server for a resource tree: `velto serve DIR`, the
// demo, and tests that need a real server in-process.
//
// GET and HEAD of files under the root, on 127.0.0.1 only. Single byte
// ranges get 206 with Content-Range; a range past the end gets 416 with
// "bytes */SIZE"; several ranges in one request are answered with the whole
// file (200), which HTTP allows, and so are ranges in a unit other than
// bytes, which HTTP asks to be ignored. Every file carries a strong ETag and
// Last-Modified; If-Range with a validator that no longer matches gets the
// whole file, so a resumed download never splices two versions; a matching
// If-None-Match gets 304. Paths that are not plain relative paths (".." and
// the like) get 400; folders and missing files 404. Query strings are ignored.
#include <filesystem>
#include <memory>
#include <string>

namespace tools {

struct StaticServerOptions {
    bool accessLog = false;  // one info line per request through engine::Log
};

class StaticServer {
public:
    explicit StaticServer(std::filesystem::path root, StaticServerOptions options = {});
    ~StaticServer();  // stops
    StaticServer(const StaticServer&) = delete;
    StaticServer& operator=(const StaticServer&) = delete;

    // Binds 127.0.0.1:port (0 picks a free port) and serves on background
    // threads. False with the reason when the root is not a folder or the
    // port cannot be bound.
    bool Start(int port = 0, std::string* error = nullptr);
    // Closes the listener and waits for the serving threads. Idempotent.
    void Stop();
    bool running() const;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT/"
    std::string url() const;
    const std::filesystem::path& root() const { return root_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path root_;
    StaticServerOptions options_;
    int port_ = 0;
};

}  // namespace tools
