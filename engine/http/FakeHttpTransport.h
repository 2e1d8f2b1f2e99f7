#pragma once
// An in-process HTTP transport for tests whose subject is not the network:
// handlers answer by method and path, and the client's callers see replies
// as the network transport gives them (status, headers, body or sink, the
// head handler, progress, the body limit, redirects with the request's
// check, cancelling, transport errors). No socket is opened.
//
//   auto& fake = engine::HttpClient::UseTransport(engine, std::make_unique<engine::FakeHttpTransport>());
//   fake.Serve("/serverlist.json", R"({"servers":[]})", "application/json");
//   ... engine::Http().Get(fake.Url("/serverlist.json")) ...
//
// A request is answered in the first Poll after it was started (never
// inside the call that started it), so replies arrive a frame later, as
// from a server; one started inside a callback waits for the next Poll.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/http/HttpTransport.h"

namespace engine {

namespace detail {
struct FakeCallState;
}

class FakeHttpTransport : public HttpTransport {
public:
    // A handler's answer. With `error` set no reply arrived (status 0): a
    // refused connection or, with timedOut, a time-out. A 3xx with a
    // Location header is followed, as the network transport does.
    struct Reply {
        long status = 200;
        HttpHeaders headers;
        std::string body;
        std::string error;
        bool timedOut = false;
        // No answer until Release() (or the request is cancelled).
        bool hold = false;

        void Set(std::string content, std::string contentType) {
            body = std::move(content);
            headers.Set("Content-Type", std::move(contentType));
        }
    };
    using Handler = std::function<void(const HttpRequest& request, Reply& reply)>;

    struct Seen {
        std::string method;
        std::string url;
        std::string path;
        HttpHeaders headers;
        std::string body;
        std::optional<uint64_t> rangeStart;
    };

    FakeHttpTransport();
    ~FakeHttpTransport() override;

    // The origin requests are made against (https, so that the resource
    // URL rule lets it through); its host never resolves.
    static std::string Base() { return "https://fake.invalid"; }
    static std::string Url(const std::string& path) { return Base() + path; }

    // Answers `method` on `path` (the URL's path, the query left out); a
    // later handler for the same pair replaces the earlier one. Anything
    // without a handler is a 404.
    void On(std::string method, std::string path, Handler handler);
    void Get(std::string path, Handler handler) { On("GET", std::move(path), std::move(handler)); }
    void Post(std::string path, Handler handler) { On("POST", std::move(path), std::move(handler)); }
    // A fixed GET body; a request with a range gets the rest from there
    // (206 with Content-Range), as a server that honours ranges answers.
    void Serve(std::string path, std::string body, std::string contentType = "application/octet-stream");

    // Every request answered or held so far, in order.
    const std::vector<Seen>& Requests() const { return seen_; }
    size_t CountOf(const std::string& path) const;
    // Held requests are answered in the next Poll.
    void Release();

    std::shared_ptr<detail::HttpCallState> Launch(HttpRequest request) override;
    void Cancel(detail::HttpCallState& s) override;
    void Poll() override;
    void WaitForActivity(int) override {}
    bool PumpWhileBusy(int) override { return false; }
    size_t ActiveCount() const override { return active_.size(); }

private:
    // Runs the handler (following redirects); false when it holds the request.
    bool Answer(detail::FakeCallState& s);
    void Deliver(detail::FakeCallState& s, Reply& reply);

    std::map<std::pair<std::string, std::string>, Handler> handlers_;
    std::vector<std::shared_ptr<detail::FakeCallState>> active_;
    std::vector<Seen> seen_;
};

}  // namespace engine
