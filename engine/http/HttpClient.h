#pragma once
// Asynchronous HTTP polled by the main loop (no thread per request), on the
// network through libcurl unless a transport is given (HttpTransport.h).
// Frame tasks await requests:
//
//   auto reply = co_await engine::Http().Get(url);
//   if (reply.Ok()) Use(reply.body);
//
//   auto call = engine::Http().Download(url, sink, offset);
//   while (!call.Done()) { ShowProgress(call.Received(), call.Total()); co_await engine::NextFrame{}; }
//   auto reply = co_await call;
//
// An HttpCall owns its request: destroying it (or the task awaiting it)
// cancels the request. Send() with a callback is for requests nobody awaits.
// Everything here runs on the main thread; callbacks (sink, head, progress,
// completion) run inside Poll().
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Task.h"
#include "engine/http/HttpRequest.h"
#include "engine/http/HttpResponse.h"
#include "engine/http/HttpTransport.h"

namespace engine {

class Engine;
class HttpClient;

// An owned, awaitable request. co_await gives its reply (moving it out of
// the call); it resumes the task in the frame the reply is in.
class HttpCall : public WaitAwaiter {
public:
    HttpCall() = default;
    explicit HttpCall(std::shared_ptr<detail::HttpCallState> s) : s_(std::move(s)) {}
    HttpCall(HttpCall&&) noexcept = default;
    HttpCall& operator=(HttpCall&& o) noexcept;
    HttpCall(const HttpCall&) = delete;
    HttpCall& operator=(const HttpCall&) = delete;
    ~HttpCall();

    bool valid() const { return static_cast<bool>(s_); }
    bool Done() const;
    uint64_t Received() const;
    // Expected size of this reply's body (its Content-Length; for a 206,
    // the part sent), -1 while unknown.
    int64_t Total() const;
    // Ends the request now; its reply reads as cancelled. No callback runs.
    void Cancel();
    // The reply once Done (an empty reply before).
    const HttpResponse& Response() const;
    // Moves the reply out; a request not yet done is cancelled first.
    HttpResponse Take();

    bool await_ready() const noexcept { return Done(); }
    void await_suspend(std::coroutine_handle<TaskPromise> h);
    HttpResponse await_resume() { return Take(); }

private:
    std::shared_ptr<detail::HttpCallState> s_;
};

// A request started with Send(): reads its progress, cancels it; does not
// own it (dropping the handle leaves the request running).
class HttpHandle {
public:
    HttpHandle() = default;
    explicit HttpHandle(std::weak_ptr<detail::HttpCallState> s) : s_(std::move(s)) {}
    bool Done() const;
    uint64_t Received() const;
    int64_t Total() const;
    void Cancel();

private:
    std::weak_ptr<detail::HttpCallState> s_;
};

class HttpClient {
public:
    // On the network (CurlHttpTransport), or on the transport given.
    HttpClient();
    explicit HttpClient(std::unique_ptr<HttpTransport> transport);
    // Cancels whatever is still in flight.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The client of an engine: made on first use, polled in the engine's
    // Input phase, destroyed with the engine.
    static HttpClient& ForEngine(Engine& engine);
    // Puts the engine's client on another transport (a test's fake): the
    // requests in flight on the old one are cancelled. Returns the
    // transport, which lives as long as the client.
    template <class T>
    static T& UseTransport(Engine& engine, std::unique_ptr<T> transport) {
        T& t = *transport;
        ForEngine(engine).SetTransport(std::move(transport));
        return t;
    }
    void SetTransport(std::unique_ptr<HttpTransport> transport);

    HttpCall Start(HttpRequest request);
    HttpCall Get(std::string url, HttpLimits limits = {});
    HttpCall Post(std::string url, std::vector<uint8_t> body, HttpHeaders headers = {}, HttpLimits limits = {});
    HttpCall PostForm(std::string url, const std::vector<std::pair<std::string, std::string>>& fields,
                      HttpLimits limits = {});
    // Streams a 2xx body into `sink` (see HttpRequest for Range / If-Range).
    HttpCall Download(std::string url, HttpSink sink, std::optional<uint64_t> rangeStart = {},
                      std::string ifRange = {}, HttpLimits limits = {});

    // Starts a request nobody awaits; onDone runs inside a later Poll with
    // its reply, failures and refusals included (not for a cancelled request).
    HttpHandle Send(HttpRequest request, std::function<void(HttpResponse&)> onDone);

    // Moves every transfer on and finishes those that are done. Never blocks.
    void Poll();
    // Blocks up to maxMillis until a transfer has network activity (or at
    // once when none is in flight), for loops that would otherwise spin.
    void WaitForActivity(int maxMillis);
    size_t ActiveCount() const { return transport_->ActiveCount(); }
    // For a fast run's wait between frames: moves the transfers on (waiting
    // up to maxMillis for network activity) and says whether every one is
    // still under way; false once one has finished (the next Poll hands it
    // over), or when a frame has a reply or a start to deliver.
    bool PumpWhileBusy(int maxMillis);

private:
    std::unique_ptr<HttpTransport> transport_;
    // Sent requests refused before sending: told in the next Poll.
    std::vector<std::shared_ptr<detail::HttpCallState>> refused_;
    bool inPoll_ = false;
};

// The current engine's client (Engine::Current()).
HttpClient& Http();

}  // namespace engine
