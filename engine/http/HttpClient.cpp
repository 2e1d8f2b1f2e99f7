#include "engine/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/http/HttpSettings.h"
#include "engine/http/HttpTransfer.h"

namespace engine {

namespace detail {
struct HttpCallState {
    explicit HttpCallState(HttpRequest r) : transfer(std::move(r)) {}
    HttpTransfer transfer;
    std::function<void(HttpResponse&)> onDone;
    HttpClient* client = nullptr;  // while in flight
    bool finished = false;
};
}  // namespace detail

namespace {
constexpr long kMaxHostConnections = 8;
CURLM* Multi(void* m) { return static_cast<CURLM*>(m); }
const HttpResponse& EmptyResponse() {
    static const HttpResponse r;
    return r;
}
}  // namespace

// ---- HttpCall / HttpHandle ----

HttpCall& HttpCall::operator=(HttpCall&& o) noexcept {
    if (this != &o) {
        Cancel();
        WaitAwaiter::operator=(std::move(o));
        s_ = std::move(o.s_);
    }
    return *this;
}

HttpCall::~HttpCall() { Cancel(); }

bool HttpCall::Done() const { return !s_ || s_->finished; }
uint64_t HttpCall::Received() const { return s_ ? s_->transfer.received() : 0; }
int64_t HttpCall::Total() const { return s_ ? s_->transfer.total() : -1; }

void HttpCall::Cancel() {
    if (s_ && !s_->finished && s_->client) s_->client->Cancel(*s_);
}

const HttpResponse& HttpCall::Response() const {
    return s_ && s_->finished ? s_->transfer.response() : EmptyResponse();
}

HttpResponse HttpCall::Take() {
    if (!s_) return {};
    if (!s_->finished) Cancel();
    return std::move(s_->transfer.response());
}

void HttpCall::await_suspend(std::coroutine_handle<TaskPromise> h) {
    auto s = s_;
    ready = [s] { return !s || s->finished; };
    WaitAwaiter::await_suspend(h);
}

bool HttpHandle::Done() const {
    auto s = s_.lock();
    return !s || s->finished;
}
uint64_t HttpHandle::Received() const {
    auto s = s_.lock();
    return s ? s->transfer.received() : 0;
}
int64_t HttpHandle::Total() const {
    auto s = s_.lock();
    return s ? s->transfer.total() : -1;
}
void HttpHandle::Cancel() {
    auto s = s_.lock();
    if (s && !s->finished && s->client) s->client->Cancel(*s);
}

// ---- HttpClient ----

HttpClient::HttpClient() {
    EnsureCurlInitialised();
    multi_ = curl_multi_init();
    // As browsers do: a few connections per host, further requests queue
    // for a free one instead of flooding the server.
    if (multi_) curl_multi_setopt(Multi(multi_), CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
}

HttpClient::~HttpClient() {
    for (auto& [easy, s] : active_) {
        curl_multi_remove_handle(Multi(multi_), easy);
        s->transfer.FinishCancelled();
        s->finished = true;
        s->client = nullptr;
    }
    for (auto& s : pendingAdd_) {
        s->transfer.FinishCancelled();
        s->finished = true;
        s->client = nullptr;
    }
    active_.clear();
    pendingAdd_.clear();
    refused_.clear();
    if (multi_) curl_multi_cleanup(Multi(multi_));
}

HttpClient& HttpClient::ForEngine(Engine& engine) {
    static std::mutex mutex;
    static std::vector<std::pair<Engine*, std::weak_ptr<HttpClient>>> clients;
    std::lock_guard<std::mutex> lock(mutex);
    // An engine's client lives in its poll hook, so it ends with the engine;
    // an expired entry is a gone engine (whose address may be reused).
    clients.erase(std::remove_if(clients.begin(), clients.end(), [](auto& c) { return c.second.expired(); }),
                  clients.end());
    for (auto& [e, weak] : clients)
        if (e == &engine) return *weak.lock();
    auto client = std::make_shared<HttpClient>();
    engine.AddHook(Phase::Input, [client] { client->Poll(); });
    engine.AddBusyWait([client](int ms) { return client->PumpWhileBusy(ms); });
    clients.emplace_back(&engine, client);
    return *client;
}

HttpClient& Http() { return HttpClient::ForEngine(Engine::Current()); }

std::shared_ptr<detail::HttpCallState> HttpClient::Launch(HttpRequest request) {
    auto s = std::make_shared<detail::HttpCallState>(std::move(request));
    if (!multi_) {
        s->transfer.response().error = "no libcurl multi handle";
        s->finished = true;
    } else if (!s->transfer.Prepare()) {
        s->finished = true;
    } else {
        s->client = this;
        if (inPerform_)
            pendingAdd_.push_back(s);  // libcurl is inside a callback; add after it
        else
            Add(s);
    }
    return s;
}

void HttpClient::Add(const std::shared_ptr<detail::HttpCallState>& s) {
    CURL* easy = s->transfer.easy();
    CURLMcode rc = curl_multi_add_handle(Multi(multi_), easy);
    if (rc != CURLM_OK) {
        s->transfer.response().error = curl_multi_strerror(rc);
        s->finished = true;
        s->client = nullptr;
        return;
    }
    active_[easy] = s;
}

HttpCall HttpClient::Start(HttpRequest request) { return HttpCall(Launch(std::move(request))); }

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
    auto s = Launch(std::move(request));
    s->onDone = std::move(onDone);
    // Refused before sending: reported in the next Poll like any other failure.
    if (s->finished) refused_.push_back(s);
    return HttpHandle(s);
}

void HttpClient::Cancel(detail::HttpCallState& s) {
    if (s.finished) return;
    if (inPerform_) {
        // Inside a libcurl callback: stop at the next one, finish after it.
        s.transfer.cancelRequested = true;
        for (auto& [easy, sp] : active_)
            if (sp.get() == &s) pendingCancel_.push_back(sp);
        for (auto& sp : pendingAdd_)
            if (sp.get() == &s) pendingCancel_.push_back(sp);
        return;
    }
    CURL* easy = s.transfer.easy();
    auto it = active_.find(easy);
    if (it != active_.end()) {
        auto keep = it->second;  // `s` may belong to the map alone
        curl_multi_remove_handle(Multi(multi_), easy);
        active_.erase(it);
    }
    pendingAdd_.erase(std::remove_if(pendingAdd_.begin(), pendingAdd_.end(),
                                     [&](auto& p) { return p.get() == &s; }),
                      pendingAdd_.end());
    s.transfer.FinishCancelled();
    s.finished = true;
    s.client = nullptr;
}

void HttpClient::Complete(const std::shared_ptr<detail::HttpCallState>& s, int code) {
    if (s->finished) return;
    CURL* easy = s->transfer.easy();
    curl_multi_remove_handle(Multi(multi_), easy);
    active_.erase(easy);
    s->finished = true;
    s->client = nullptr;
    if (s->transfer.cancelRequested) {
        s->transfer.FinishCancelled();
        return;
    }
    s->transfer.Finish(static_cast<CURLcode>(code));
    if (s->onDone) {
        auto done = std::move(s->onDone);
        done(s->transfer.response());
    }
}

void HttpClient::Poll() {
    if (inPoll_ || !multi_) return;
    inPoll_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inPoll_};
    auto refused = std::move(refused_);
    refused_.clear();
    for (auto& s : refused)
        if (s->onDone) std::exchange(s->onDone, nullptr)(s->transfer.response());
    for (auto& s : pendingAdd_)
        if (!s->finished) Add(s);
    pendingAdd_.clear();
    if (!active_.empty()) {
        int running = 0;
        inPerform_ = true;
        curl_multi_perform(Multi(multi_), &running);
        inPerform_ = false;

        for (auto& s : pendingAdd_)
            if (!s->finished) Add(s);
        pendingAdd_.clear();
        auto cancels = std::move(pendingCancel_);
        pendingCancel_.clear();
        for (auto& s : cancels) Cancel(*s);

        std::vector<std::pair<std::shared_ptr<detail::HttpCallState>, CURLcode>> done;
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(Multi(multi_), &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            auto it = active_.find(m->easy_handle);
            if (it != active_.end()) done.emplace_back(it->second, m->data.result);
        }
        // Each is finished before its callback runs; a callback may start
        // requests or cancel one later in this list.
        for (auto& [s, code] : done) Complete(s, code);
    }
}

bool HttpClient::PumpWhileBusy(int maxMillis) {
    if (!multi_ || inPoll_ || inPerform_ || active_.empty()) return false;
    if (!refused_.empty() || !pendingAdd_.empty()) return false;
    WaitForActivity(maxMillis);
    int running = 0;
    inPerform_ = true;
    curl_multi_perform(Multi(multi_), &running);
    inPerform_ = false;
    return running >= static_cast<int>(active_.size()) && pendingAdd_.empty() && pendingCancel_.empty();
}

void HttpClient::WaitForActivity(int maxMillis) {
    if (!multi_ || active_.empty() || maxMillis <= 0) return;
    int fds = 0;
    curl_multi_poll(Multi(multi_), nullptr, 0, maxMillis, &fds);
}

}  // namespace engine
