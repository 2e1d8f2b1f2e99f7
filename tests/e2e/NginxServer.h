/*
 * Starts nginx through a script as a child process and lets a test read back what it served. The
 * constructor picks a port, launches the script and polls the port until a connection succeeds, so
 * a caller must check ready() before using the URL. Request counts come from the access log under
 * the work folder, read afresh on each call. The destructor stops the process, which ties the
 * server's life to the object's.
 */
#pragma once
// nginx from the distribution, serving a folder on a free loopback port with
// our configuration (scripts/nginx-serve.sh), for the duration of a test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"

namespace velto_test {

inline int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port stays zero from the initialiser, so bind lets the kernel choose a free one and
    // getsockname reads it back. If either call fails, the result is 0.
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

inline bool PortAccepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

class NginxServer {
public:
    struct Options {
        uint64_t rate = 0;  // bytes per second per connection, 0: no limit
        std::string cert, key;
    };

    NginxServer(const std::filesystem::path& root, const std::filesystem::path& work)
        : NginxServer(root, work, Options{}) {}
    NginxServer(const std::filesystem::path& root, const std::filesystem::path& work, Options options)
        : work_(work), tls_(!options.cert.empty()) {
        std::filesystem::create_directories(work);
        // The chosen port is released before nginx binds it, so another process can take it in
        // between; each new attempt picks a fresh port. An attempt ends early once the child
        // exits, and otherwise after 10 seconds. After three failures ready_ stays false and
        // nothing is thrown.
        for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
            port_ = FreeLoopbackPort();
            std::vector<std::string> argv = {std::string(VELTO_SOURCE_DIR) + "/scripts/nginx-serve.sh",
                                             "--root", root.string(), "--port", std::to_string(port_),
                                             "--work", work.string(), "--rate", std::to_string(options.rate)};
            if (tls_) argv.insert(argv.end(), {"--cert", options.cert, "--key", options.key});
            process_ = std::make_unique<ChildProcess>(argv, (work / "nginx.out").string());
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < end && process_->Running()) {
                if (PortAccepts(port_)) {
                    ready_ = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    ~NginxServer() {
        if (process_) {
            process_->Kill(SIGTERM);
            // SIGTERM gives the child five seconds to end by itself before it is killed outright.
            if (!process_->WaitFor(std::chrono::seconds(5))) process_->Kill(SIGKILL);
        }
    }

    bool ready() const { return ready_; }
    int port() const { return port_; }
    std::string Url() const { return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/"; }
    // "METHOD /path STATUS "range" BYTES" per request, in order.
    std::vector<std::string> AccessLog() const {
        std::ifstream in(work_ / "logs/access.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Successful GETs of paths ending with `suffix`.
    size_t Served(const std::string& suffix) const {
        size_t n = 0;
        for (const auto& line : AccessLog()) {
            // Offset 4 skips "GET ". For "GET /2/data.xab 200" the next space is at 15, the path
            // is the 11 characters before it, and the status starts at 16. Only its first digit is
            // compared, so a 206 for a resumed range counts as well as a 200.
            const size_t sp = line.find(' ', 4);
            const std::string path = line.substr(4, sp - 4);
            const bool ok = line.compare(sp + 1, 1, "2") == 0;
            if (ok && path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) ++n;
        }
        return n;
    }
    std::string ErrorLog() const {
        std::string text;
        // A file that does not exist adds nothing, so this also works when nginx failed before
        // opening its log.
        for (const char* name : {"nginx.out", "logs/error.log"}) {
            std::ifstream in(work_ / name);
            text += std::string(std::istreambuf_iterator<char>(in), {});
        }
        return text;
    }

private:
    std::filesystem::path work_;
    bool tls_;
    int port_ = 0;
    bool ready_ = false;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace velto_test
