/*
 * Passes requests to a transport and gives their replies back through an owned call that can be
 * awaited, or through a callback run inside Poll with a weak handle to watch it. Caller and
 * transport share one state object per request, whose finished flag decides whether its reply may
 * be read and whether a cancel still has an effect. Each engine's client is driven by hooks on
 * that engine, and Poll reports refused sends before it moves the transport on.
 */
#include "engine/http/HttpClient.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/http/CurlHttpTransport.h"

namespace engine {

namespace {
// Static, so the reference given out for an unfinished or empty call stays valid.
const HttpResponse& EmptyResponse() {
    static const HttpResponse r;
    return r;
}
}  // namespace

// ---- HttpCall / HttpHandle ----

HttpCall& HttpCall::operator=(HttpCall&& o) noexcept {
    // The request held so far is cancelled before its state is replaced, or it would run on
    // without an owner. The check keeps a self-assignment from cancelling the call's own request.
    if (this != &o) {
        Cancel();
        WaitAwaiter::operator=(std::move(o));
        s_ = std::move(o.s_);
    }
    return *this;
}

// A moved-from call has a null state, so destroying it cancels nothing.
HttpCall::~HttpCall() { Cancel(); }

bool HttpCall::Done() const { return !s_ || s_->finished; }
uint64_t HttpCall::Received() const { return s_ ? s_->Received() : 0; }
int64_t HttpCall::Total() const { return s_ ? s_->Total() : -1; }

void HttpCall::Cancel() {
    if (s_ && !s_->finished && s_->transport) s_->transport->Cancel(*s_);
}

const HttpResponse& HttpCall::Response() const { return s_ && s_->finished ? s_->Response() : EmptyResponse(); }

HttpResponse HttpCall::Take() {
    if (!s_) return {};
    // The state stays in place after the reply is moved out: the call still counts as done, but a
    // second Take finds only a moved-from reply.
    if (!s_->finished) Cancel();
    return std::move(s_->Response());
}

void HttpCall::await_suspend(std::coroutine_handle<TaskPromise> h) {
    auto s = s_;
    // Captures the shared state and not the call itself, so the condition does not depend on the
    // call's address. An empty call is ready at once.
    ready = [s] { return !s || s->finished; };
    WaitAwaiter::await_suspend(h);
}

bool HttpHandle::Done() const {
    auto s = s_.lock();
    // An expired state counts as done, so a loop waiting on a handle ends once the request is
    // gone.
    return !s || s->finished;
}
uint64_t HttpHandle::Received() const {
    auto s = s_.lock();
    return s ? s->Received() : 0;
}
int64_t HttpHandle::Total() const {
    auto s = s_.lock();
    return s ? s->Total() : -1;
}
void HttpHandle::Cancel() {
    auto s = s_.lock();
    if (s && !s->finished && s->transport) s->transport->Cancel(*s);
}

// ---- HttpClient ----

HttpClient::HttpClient() : HttpClient(std::make_unique<CurlHttpTransport>()) {}

HttpClient::HttpClient(std::unique_ptr<HttpTransport> transport) : transport_(std::move(transport)) {}

HttpClient::~HttpClient() = default;

void HttpClient::SetTransport(std::unique_ptr<HttpTransport> transport) {
    transport_ = std::move(transport);  // the old one cancels what it had
}

HttpClient& HttpClient::ForEngine(Engine& engine) {
    static std::mutex mutex;
    static std::vector<std::pair<Engine*, std::weak_ptr<HttpClient>>> clients;
    std::lock_guard<std::mutex> lock(mutex);
    // An engine's client lives in its poll hook, so it ends with the engine;
    // an expired entry is a gone engine (whose address may be reused).
    clients.erase(std::remove_if(clients.begin(), clients.end(), [](auto& c) { return c.second.expired(); }),
                  clients.end());
    // Expired entries were erased above under the same lock. The returned reference outlives the
    // temporary pointer because the engine's hooks own the client.
    for (auto& [e, weak] : clients)
        if (e == &engine) return *weak.lock();
    auto client = std::make_shared<HttpClient>();
    // The captures in these two hooks are the lasting owners; the static list holds only a weak
    // pointer, so it never prolongs a client's life.
    engine.AddHook(Phase::Input, [client] { client->Poll(); });
    engine.AddBusyWait([client](int ms) { return client->PumpWhileBusy(ms); });
    clients.emplace_back(&engine, client);
    return *client;
}

HttpClient& Http() { return HttpClient::ForEngine(Engine::Current()); }

HttpCall HttpClient::Start(HttpRequest request) { return HttpCall(transport_->Launch(std::move(request))); }

HttpCall HttpClient::Get(std::string url, HttpLimits limits) {
    auto r = HttpRequest::Get(std::move(url));
    r.limits = limits;
    return Start(std::move(r));
}

HttpCall HttpClient::Post(std::string url, std::vector<uint8_t> body, HttpHeaders headers, HttpLimits limits) {
    auto r = HttpRequest::Post(std::move(url), std::move(body), std::move(headers));
    r.limits = limits;
    return Start(std::move(r));
}

HttpCall HttpClient::PostForm(std::string url, const std::vector<std::pair<std::string, std::string>>& fields,
                              HttpLimits limits) {
    auto r = HttpRequest::PostForm(std::move(url), fields);
    r.limits = limits;
    return Start(std::move(r));
}

HttpCall HttpClient::Download(std::string url, HttpSink sink, std::optional<uint64_t> rangeStart,
                              std::string ifRange, HttpLimits limits) {
    auto r = HttpRequest::Download(std::move(url), std::move(sink), rangeStart, std::move(ifRange));
    r.limits = limits;
    return Start(std::move(r));
}

HttpHandle HttpClient::Send(HttpRequest request, std::function<void(HttpResponse&)> onDone) {
    auto s = transport_->Launch(std::move(request));
    s->onDone = std::move(onDone);
    // Refused before sending: reported in the next Poll like any other failure.
    if (s->finished) refused_.push_back(s);
    return HttpHandle(s);
}

void HttpClient::Poll() {
    // A callback that calls Poll again returns here at once. The guard below clears the flag even
    // when a callback throws.
    if (inPoll_) return;
    inPoll_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inPoll_};
    // The list is taken out first, so a callback that sends another refused request adds to the
    // fresh list, told in the next Poll, without disturbing this loop.
    auto refused = std::move(refused_);
    refused_.clear();
    // Each callback is detached from its state before it runs, so it cannot be called twice.
    for (auto& s : refused)
        if (s->onDone) std::exchange(s->onDone, nullptr)(s->Response());
    transport_->Poll();
}

bool HttpClient::PumpWhileBusy(int maxMillis) {
    // A waiting refusal is a reply to deliver, so the busy wait ends at once and lets the next
    // Poll report it.
    if (inPoll_ || !refused_.empty()) return false;
    return transport_->PumpWhileBusy(maxMillis);
}

void HttpClient::WaitForActivity(int maxMillis) { transport_->WaitForActivity(maxMillis); }

}  // namespace engine
