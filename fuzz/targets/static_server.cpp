// The resource server's request handling: path checks, validators and the
// Range header, driven over a real socket on 127.0.0.1. The input is a
// request path and header lines. Whatever they say, the server answers
// only with files under its root, a 206 carries exactly the bytes its
// Content-Range names, and a 416 names the file's size.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "tools/server/StaticServer.h"

namespace fs = std::filesystem;

namespace {

struct Served {
    fs::path dir;
    std::unique_ptr<tools::StaticServer> server;
    std::vector<std::string> files;  // contents, every size different
    std::string secret;              // beside the root, never to be served
};
Served* g = nullptr;

void Cleanup() {
    if (!g) return;
    g->server.reset();
    std::error_code ec;
    fs::remove_all(g->dir, ec);
}

void Put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string Pattern(size_t n, char seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 % 61);
    return s;
}

bool Number(std::string_view s, uint64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

const std::string* FileOfSize(uint64_t n) {
    for (const auto& f : g->files)
        if (f.size() == n) return &f;
    return nullptr;
}

bool StartsNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

std::string Header(std::string_view head, std::string_view name) {
    size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string_view::npos) {
        at += 2;
        std::string_view line = head.substr(at, head.find("\r\n", at) - at);
        if (line.size() > name.size() && line[name.size()] == ':' && StartsNoCase(line, name)) {
            line.remove_prefix(name.size() + 1);
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            return std::string(line);
        }
    }
    return {};
}

// libFuzzer's time-out timer (SIGALRM) may interrupt a blocking connect,
// which then goes on in the kernel: wait for it to finish.
bool Connect(int fd, const sockaddr_in& addr) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return true;
    if (errno != EINTR) return false;
    pollfd p{fd, POLLOUT, 0};
    int r;
    do r = ::poll(&p, 1, 10000);
    while (r < 0 && errno == EINTR);
    int err = 0;
    socklen_t len = sizeof err;
    return r > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
}

// Sends one request and reads one reply: to the end of its Content-Length
// when it has one, else until the server closes. (No half-close: the HTTP
// library takes a client's FIN for a dead peer and drops the reply, which
// no real client does.) The socket is reset at the end, and each connection
// comes from another loopback address (127.0.0.0/8 is all ours), so
// thousands a second leave no TIME-WAIT sockets to run the ports out.
std::string Exchange(const std::string& request, bool head) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) std::abort();
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    static uint32_t next = 0;
    const uint32_t k = next++ % (254u * 256u * 254u);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl((127u << 24) | ((1 + k / (256 * 254)) << 16) | ((k / 254 % 256) << 8) | (1 + k % 254));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) std::abort();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(g->server->port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!Connect(fd, addr)) {
        std::perror("connect to the server");
        std::abort();
    }
    size_t sent = 0;
    while (sent < request.size()) {
        ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the server may close early on a bad request
        sent += size_t(n);
    }
    std::string reply;
    char buf[16384];
    auto complete = [&] {
        const size_t end = reply.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        const std::string_view headPart(reply.data(), end);
        if (headPart.size() < 12) return true;  // not a status line: the caller reports it
        if (headPart.starts_with("HTTP/1.1 1")) return false;  // an interim reply; read on to the end
        uint64_t length = 0;
        if (!Number(Header(headPart, "Content-Length"), length)) return false;
        const std::string_view status = headPart.substr(9, 3);
        if (head || status == "304" || status == "204") length = 0;
        return reply.size() >= end + 4 + length;
    };
    while (!complete()) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) velto_fuzz::Fail("server stalled", __FILE__, __LINE__);
        if (n <= 0) break;
        reply.append(buf, size_t(n));
    }
    ::close(fd);
    return reply;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velto_fuzz::QuietLogs();
    g = new Served;
    g->dir = fs::temp_directory_path() / ("velto-fuzz-server-" + std::to_string(::getpid()));
    g->files = {Pattern(1000, 'a'), Pattern(1, 'q'), Pattern(70000, '0'), ""};
    g->secret = "SECRET-OUTSIDE-THE-ROOT";
    Put(g->dir / "root" / "a.txt", g->files[0]);
    Put(g->dir / "root" / "dir" / "b.bin", g->files[1]);
    Put(g->dir / "root" / "platforms" / "google" / "velto.bytes", g->files[2]);
    Put(g->dir / "root" / "empty.json", g->files[3]);
    Put(g->dir / "secret.txt", g->secret);
    g->server = std::make_unique<tools::StaticServer>(g->dir / "root");
    std::string error;
    if (!g->server->Start(0, &error)) std::abort();
    std::atexit(Cleanup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g) LLVMFuzzerInitialize(nullptr, nullptr);
    velto_fuzz::Input input(data, size);
    const bool head = input.Byte() & 1;
    std::string_view text = input.RestText();
    // One request only: the path is the first line, then one header a line;
    // line breaks of our own and no empty line, so nothing is pipelined, and
    // no body framing, so the server never waits for a body that is not sent.
    const size_t eol = text.find('\n');
    std::string path(text.substr(0, eol));
    std::erase(path, '\r');
    std::string request = std::string(head ? "HEAD " : "GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (eol != std::string_view::npos) {
        std::string_view rest = text.substr(eol + 1);
        while (!rest.empty()) {
            const size_t e = rest.find('\n');
            std::string line(rest.substr(0, e));
            std::erase(line, '\r');
            if (!line.empty() && !StartsNoCase(line, "content-length") && !StartsNoCase(line, "transfer-encoding"))
                request += line + "\r\n";
            if (e == std::string_view::npos) break;
            rest.remove_prefix(e + 1);
        }
    }
    request += "\r\n";

    const std::string reply = Exchange(request, head);
    const size_t end = reply.find("\r\n\r\n");
    if (reply.empty() || end == std::string::npos) return 0;  // the server hung up on a bad request
    const std::string_view headPart(reply.data(), end);
    // Only the first reply: after a 400 the library goes on reading the rest
    // of a bad request as another one.
    uint64_t declared = 0;
    std::string body = reply.substr(end + 4);
    if (Number(Header(headPart, "Content-Length"), declared) && !head && body.size() > declared) body.resize(declared);
    // On a broken check, show the exchange before failing.
    auto check = [&](bool ok, const char* what, int line) {
        if (ok) return;
        std::fprintf(stderr, "request:\n%s\nreply (%zu body bytes):\n%.*s\n", request.c_str(), body.size(),
                     int(headPart.size()), headPart.data());
        velto_fuzz::Fail(what, __FILE__, line);
    };
#define REPLY_CHECK(cond) check((cond), #cond, __LINE__)
    REPLY_CHECK(reply.starts_with("HTTP/1.1 ") && reply.size() >= 12);
    REPLY_CHECK(body.find(g->secret) == std::string::npos);
    const std::string status = reply.substr(9, 3);
    if (head) REPLY_CHECK(reply.size() == end + 4 || headPart.find("400 Bad Request") != std::string::npos);

    if (status == "206") {
        const std::string range = Header(headPart, "Content-Range");
        REPLY_CHECK(range.starts_with("bytes "));
        const size_t dash = range.find('-'), slash = range.find('/');
        REPLY_CHECK(dash != std::string::npos && slash != std::string::npos && dash < slash);
        uint64_t first = 0, last = 0, total = 0;
        REPLY_CHECK(Number(std::string_view(range).substr(6, dash - 6), first));
        REPLY_CHECK(Number(std::string_view(range).substr(dash + 1, slash - dash - 1), last));
        REPLY_CHECK(Number(std::string_view(range).substr(slash + 1), total));
        REPLY_CHECK(first <= last && last < total);
        const std::string* file = FileOfSize(total);
        REPLY_CHECK(file != nullptr);
        uint64_t length = 0;
        REPLY_CHECK(Number(Header(headPart, "Content-Length"), length) && length == last - first + 1);
        if (!head) REPLY_CHECK(body == file->substr(first, length));
    } else if (status == "416") {
        // The HTTP library answers a Range header it cannot read with a bare
        // 416 before the handler runs; ours name the size.
        const std::string range = Header(headPart, "Content-Range");
        uint64_t total = 0;
        if (!range.empty()) {
            REPLY_CHECK(range.starts_with("bytes */") && Number(std::string_view(range).substr(8), total));
            REPLY_CHECK(FileOfSize(total) != nullptr);
        }
    } else if (status == "200" && !head) {
        REPLY_CHECK(FileOfSize(body.size()) != nullptr && *FileOfSize(body.size()) == body);
    }
#undef REPLY_CHECK
    return 0;
}
