#pragma once
// A real HTTP server on 127.0.0.1 for tests: cpp-httplib on a free port, run
// on its own thread, stopped and joined in the destructor. Tests set their
// handlers per test through server() (or Get/Post). Link with PkgConfig::HTTPLIB.
//
//   velto_test::TestHttpServer srv;
//   srv.Get("/hello", [](const httplib::Request&, httplib::Response& r) {
//       r.set_content("hi", "text/plain");
//   });
//   ... Http().Get(srv.Url("/hello")) ...
//
// Declare the server before the engine/client that talks to it, so the client
// closes its connections first and the server stops at once.
//
// httplib answers a Range request itself when a handler uses set_content
// (206 with Content-Range, even if the handler set 200). SendIgnoringRange
// answers the whole body with 200, as a server that ignores Range does.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velto_test {

class TestHttpServer {
public:
    struct SeenRequest {
        std::string method;
        std::string path;
        httplib::Headers headers;
        std::string body;
        std::string Header(const std::string& name) const {
            auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };

    TestHttpServer() : TestHttpServer(std::make_unique<httplib::Server>(), "http") {}
    // Serves through a prepared server, e.g. an httplib::SSLServer with
    // scheme "https".
    TestHttpServer(std::unique_ptr<httplib::Server> server, std::string scheme)
        : owned_(std::move(server)), server_(*owned_), scheme_(std::move(scheme)) {
        // Enough workers that held keep-alive connections never queue requests.
        server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
        server_.set_keep_alive_timeout(1);
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_max_count(1000);
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back({req.method, req.path, req.headers, req.body});
            seenCv_.notify_all();
            return httplib::Server::HandlerResponse::Unhandled;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("TestHttpServer: cannot bind 127.0.0.1");
        WidenBacklog();
        thread_ = std::thread([this] {
            server_.listen_after_bind();
            listenEnded_ = true;
        });
    }

    ~TestHttpServer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        stopCv_.notify_all();
        // stop() only acts on a running server; wait until the thread got there.
        while (!server_.is_running() && !listenEnded_) std::this_thread::yield();
        server_.stop();
        thread_.join();
    }

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    std::string Base() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }
    std::string Url(const std::string& path) const { return Base() + path; }
    httplib::Server& server() { return server_; }

    TestHttpServer& Get(const std::string& pattern, httplib::Server::Handler h) {
        server_.Get(pattern, std::move(h));
        return *this;
    }
    TestHttpServer& Post(const std::string& pattern, httplib::Server::Handler h) {
        server_.Post(pattern, std::move(h));
        return *this;
    }

    // For handlers that stall: waits up to `limit`, or less when the server
    // is being stopped. Returns true when it was cut short by the stop.
    bool Stall(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        return stopCv_.wait_for(lock, limit, [this] { return stopping_; });
    }

    // A GET route that answers nothing until the server stops (or `limit`
    // passes), for time-out and cancel tests.
    TestHttpServer& Stalling(const std::string& path,
                             std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return Get(path, [this, limit](const httplib::Request&, httplib::Response& r) {
            Stall(limit);
            r.set_content("late", "text/plain");
        });
    }

    // Requests seen so far (recorded before routing), in arrival order.
    std::vector<SeenRequest> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    size_t RequestCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_.size();
    }
    // Waits until `count` requests arrived or `limit` passed; whether they did.
    bool WaitForRequests(size_t count, std::chrono::milliseconds limit) const {
        std::unique_lock<std::mutex> lock(mutex_);
        return seenCv_.wait_for(lock, limit, [&] { return seen_.size() >= count; });
    }

    // Answers the whole body with status 200 whatever Range the request
    // asked for (chunked, so httplib applies no range and sends no length).
    static void SendIgnoringRange(httplib::Response& res, std::string body,
                                  const std::string& type = "application/octet-stream") {
        res.status = 200;
        auto data = std::make_shared<std::string>(std::move(body));
        res.set_chunked_content_provider(type, [data](size_t offset, httplib::DataSink& sink) {
            if (offset < data->size()) sink.write(data->data() + offset, data->size() - offset);
            sink.done();
            return true;
        });
    }

private:
    // httplib listens with a backlog of 5, so a burst of new connections
    // loses SYNs and waits a second for the retry. Listening again on the
    // same socket only changes its backlog.
    void WidenBacklog() {
        for (int fd = 3; fd < 4096; ++fd) {
            int listening = 0;
            socklen_t len = sizeof(listening);
            if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) continue;
            sockaddr_in addr{};
            socklen_t alen = sizeof(addr);
            if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen) != 0 || addr.sin_family != AF_INET) continue;
            if (ntohs(addr.sin_port) == port_) {
                ::listen(fd, 256);
                return;
            }
        }
    }

    std::unique_ptr<httplib::Server> owned_;
    httplib::Server& server_;
    std::string scheme_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> listenEnded_{false};
    mutable std::mutex mutex_;
    std::condition_variable stopCv_;
    mutable std::condition_variable seenCv_;  // a request was recorded
    bool stopping_ = false;
    std::vector<SeenRequest> seen_;
};

}  // namespace velto_test
