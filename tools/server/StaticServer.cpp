#include "tools/server/StaticServer.h"

#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/core/Log.h"
#include "engine/files/SafePath.h"

namespace tools {
namespace {

constexpr size_t kChunk = 64 * 1024;

struct FileInfo {
    uint64_t size = 0;
    std::string etag;
    std::string lastModified;
};

std::string HttpDate(time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

std::optional<FileInfo> Stat(const std::filesystem::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FileInfo info;
    info.size = uint64_t(st.st_size);
    char tag[96];
    std::snprintf(tag, sizeof tag, "\"%llx-%llx-%lx\"", static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec));
    info.etag = tag;
    info.lastModified = HttpDate(st.st_mtim.tv_sec);
    return info;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// True when the If-None-Match list names this ETag (weak comparison, as the header asks).
bool MatchesAny(std::string_view list, std::string_view etag) {
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view item = Trim(list.substr(0, comma));
        if (item.starts_with("W/")) item.remove_prefix(2);
        if (item == "*" || item == etag) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

bool ParseSize(std::string_view s, uint64_t& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

enum class RangeResult { Whole, Part, Unsatisfiable };

bool IsBytesUnit(std::string_view unit) {
    constexpr std::string_view kBytes = "bytes";
    if (unit.size() != kBytes.size()) return false;
    for (size_t i = 0; i < unit.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(unit[i])) != kBytes[i]) return false;
    return true;
}

// One "bytes=" range against a file of `size` bytes, as [first, last]. A
// unit other than bytes (or no unit at all) is ignored, as HTTP asks: the
// whole file is sent.
RangeResult ParseRange(std::string_view header, uint64_t size, uint64_t& first, uint64_t& last) {
    header = Trim(header);
    const size_t eq = header.find('=');
    if (eq == std::string_view::npos || !IsBytesUnit(Trim(header.substr(0, eq)))) return RangeResult::Whole;
    std::string_view spec = Trim(header.substr(eq + 1));
    if (spec.find(',') != std::string_view::npos) return RangeResult::Whole;  // several: send it all
    const size_t dash = spec.find('-');
    if (dash == std::string_view::npos) return RangeResult::Unsatisfiable;
    std::string_view a = Trim(spec.substr(0, dash)), b = Trim(spec.substr(dash + 1));
    uint64_t x = 0, y = 0;
    if (a.empty()) {  // the last y bytes
        if (!ParseSize(b, y) || y == 0 || size == 0) return RangeResult::Unsatisfiable;
        first = y >= size ? 0 : size - y;
        last = size - 1;
        return RangeResult::Part;
    }
    if (!ParseSize(a, x) || x >= size) return RangeResult::Unsatisfiable;
    if (b.empty()) {
        last = size - 1;
    } else {
        if (!ParseSize(b, y) || y < x) return RangeResult::Unsatisfiable;
        last = std::min(y, size - 1);
    }
    first = x;
    return RangeResult::Part;
}

std::string ContentType(const std::filesystem::path& p) {
    const std::string ext = p.extension().string();
    if (ext == ".json") return "application/json";
    if (ext == ".xml") return "application/xml";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".mp3") return "audio/mpeg";
    if (ext == ".mp4") return "video/mp4";
    return "application/octet-stream";
}

// Answers one GET or HEAD of a file under root.
void Serve(const std::filesystem::path& root, const std::atomic<bool>& stopping, const httplib::Request& req,
           httplib::Response& res) {
    // The library would apply the Range header to our answer a second
    // time; this handler answers ranges itself (416 form, If-Range).
    const_cast<httplib::Request&>(req).ranges.clear();

    std::string_view rel(req.path);
    if (rel.starts_with('/')) rel.remove_prefix(1);
    if (rel.empty()) {
        res.status = 404;
        return;
    }
    if (!engine::IsSafeRelativePath(rel)) {
        res.status = 400;
        return;
    }
    const std::filesystem::path file = root / std::string(rel);
    const auto info = Stat(file);
    if (!info) {
        res.status = 404;
        return;
    }
    res.set_header("ETag", info->etag);
    res.set_header("Last-Modified", info->lastModified);
    res.set_header("Accept-Ranges", "bytes");
    if (req.has_header("If-None-Match") && MatchesAny(req.get_header_value("If-None-Match"), info->etag)) {
        res.status = 304;
        return;
    }

    uint64_t first = 0, last = info->size ? info->size - 1 : 0;
    bool partial = false;
    if (req.has_header("Range")) {
        const std::string ifRange = req.has_header("If-Range") ? req.get_header_value("If-Range") : "";
        // If-Range names the version the client holds; for another one, send it all.
        const bool current = ifRange.empty() || ifRange == info->etag || ifRange == info->lastModified;
        if (current) {
            switch (ParseRange(req.get_header_value("Range"), info->size, first, last)) {
                case RangeResult::Whole: break;
                case RangeResult::Part: partial = true; break;
                case RangeResult::Unsatisfiable:
                    res.status = 416;
                    res.set_header("Content-Range", "bytes */" + std::to_string(info->size));
                    return;
            }
        }
    }
    const std::string type = ContentType(file);
    res.status = partial ? 206 : 200;
    if (partial)
        res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                            std::to_string(info->size));
    if (info->size == 0) {
        res.set_content("", type);
        return;
    }
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    if (!*in) {
        res.status = 403;
        res.headers.erase("Content-Range");
        return;
    }
    const uint64_t length = last - first + 1;
    res.set_content_provider(
        size_t(length), type,
        [in, first, stop = &stopping](size_t offset, size_t len, httplib::DataSink& sink) {
            if (stop->load()) return false;  // Stop cuts transfers short
            std::vector<char> buf(std::min(len, kChunk));
            in->clear();
            in->seekg(std::streamoff(first + offset));
            in->read(buf.data(), std::streamsize(buf.size()));
            const auto got = size_t(in->gcount());
            if (got == 0) return false;  // the file shrank under us
            return sink.write(buf.data(), got);
        });
}

}  // namespace

struct StaticServer::Impl {
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> loopEnded{false};
    bool started = false;
};

StaticServer::StaticServer(std::filesystem::path root, StaticServerOptions options)
    : impl_(std::make_unique<Impl>()), root_(std::move(root)), options_(options) {}

StaticServer::~StaticServer() { Stop(); }

std::string StaticServer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

bool StaticServer::running() const { return impl_->started && impl_->server.is_running(); }

bool StaticServer::Start(int port, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (impl_->started || impl_->stopping) return fail("a server starts once; make a new one");
    std::error_code ec;
    if (!std::filesystem::is_directory(root_, ec)) return fail("not a folder: " + root_.string());
    if (port < 0 || port > 65535) return fail("bad port " + std::to_string(port));

    auto& svr = impl_->server;
    // An idle keep-alive connection would hold Stop for its whole time-out.
    svr.set_keep_alive_timeout(1);
    // The library's default adds SO_REUSEPORT, which lets a second server
    // share a busy port silently; a taken port must be an error.
    svr.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const std::filesystem::path root = root_;
    const std::atomic<bool>* stopping = &impl_->stopping;

    svr.Get(R"(/.*)", [root, stopping](const httplib::Request& req, httplib::Response& res) {
        Serve(root, *stopping, req, res);
    });
    // The library answers 416 by itself, before any handler, to a Range
    // header it cannot read, such as one in another unit; that header must
    // be ignored instead, so such requests are served here. Our own 416s
    // carry Content-Range and pass through.
    svr.set_error_handler(httplib::Server::HandlerWithResponse([root, stopping](const httplib::Request& req,
                                                                               httplib::Response& res) {
        using Handled = httplib::Server::HandlerResponse;
        if (res.status != 416 || res.has_header("Content-Range") || !req.has_header("Range") ||
            (req.method != "GET" && req.method != "HEAD"))
            return Handled::Unhandled;
        res = httplib::Response{};
        Serve(root, *stopping, req, res);
        return Handled::Handled;
    }));
    if (options_.accessLog)
        svr.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            engine::LogInfo(req.method + " " + req.path + " " + std::to_string(res.status));
        });

    const int bound = port == 0 ? svr.bind_to_any_port("127.0.0.1") : (svr.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) return fail("cannot listen on 127.0.0.1:" + std::to_string(port));
    port_ = bound;
    impl_->started = true;
    // Connections made now wait in the listen backlog until the loop runs.
    impl_->thread = std::thread([&svr, ended = &impl_->loopEnded] {
        svr.listen_after_bind();
        *ended = true;
    });
    // The library's stop() does nothing until its loop has begun, so a Stop
    // right after Start would leave the loop running and the join waiting.
    while (!svr.is_running() && !impl_->loopEnded) std::this_thread::yield();
    if (options_.accessLog) engine::LogInfo("serving " + root_.string() + " at " + url());
    return true;
}

void StaticServer::Stop() {
    if (!impl_->started) return;
    impl_->stopping = true;
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->started = false;
}

}  // namespace tools
