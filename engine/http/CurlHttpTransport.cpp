/*
 * Runs HTTP transfers on one libcurl multi handle. Launch prepares a transfer and adds it to
 * active_; Poll moves all of them on, then applies what callbacks queued, then completes those
 * that ended. libcurl's handle set must not change while curl_multi_perform runs, so inPerform_
 * sends launches and cancels made from callbacks to pendingAdd_ and pendingCancel_. Nothing here
 * is locked, so calls must not overlap across threads.
 */
#include "engine/http/CurlHttpTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <utility>

#include "engine/http/HttpSettings.h"
#include "engine/http/HttpTransfer.h"

namespace engine {

namespace detail {
// Cancel casts the base back to this type, so it may only be given states that this transport
// launched.
struct CurlCallState : HttpCallState {
    explicit CurlCallState(HttpRequest r) : transfer(std::move(r)) {}
    HttpResponse& Response() override { return transfer.response(); }
    uint64_t Received() const override { return transfer.received(); }
    int64_t Total() const override { return transfer.total(); }
    HttpTransfer transfer;
};
}  // namespace detail

namespace {
constexpr long kMaxHostConnections = 8;
// The header keeps the handle as void*, so that its users need not include curl.
CURLM* Multi(void* m) { return static_cast<CURLM*>(m); }
}  // namespace

CurlHttpTransport::CurlHttpTransport() {
    EnsureCurlInitialised();
    multi_ = curl_multi_init();
    // As browsers do: a few connections per host, further requests queue
    // for a free one instead of flooding the server.
    if (multi_) curl_multi_setopt(Multi(multi_), CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
}

CurlHttpTransport::~CurlHttpTransport() {
    for (auto& [easy, s] : active_) {
        // Easy handles leave the multi handle before it is cleaned up at the end, the order
        // libcurl asks for.
        curl_multi_remove_handle(Multi(multi_), easy);
        s->transfer.FinishCancelled();
        s->finished = true;
        // A caller may still hold the state after the transport is gone; null keeps it from
        // reaching back.
        s->transport = nullptr;
    }
    for (auto& s : pendingAdd_) {
        s->transfer.FinishCancelled();
        s->finished = true;
        s->transport = nullptr;
    }
    active_.clear();
    pendingAdd_.clear();
    if (multi_) curl_multi_cleanup(Multi(multi_));
}

std::shared_ptr<detail::HttpCallState> CurlHttpTransport::Launch(HttpRequest request) {
    auto s = std::make_shared<detail::CurlCallState>(std::move(request));
    if (!multi_) {
        s->transfer.response().error = "no libcurl multi handle";
        s->finished = true;
    } else if (!s->transfer.Prepare()) {
        // A request that fails here comes back already finished and never enters active_; the
        // reason is in its response.
        s->finished = true;
    } else {
        s->transport = this;
        if (inPerform_)
            pendingAdd_.push_back(s);  // libcurl is inside a callback; add after it
        else
            Add(s);
    }
    return s;
}

void CurlHttpTransport::Add(const std::shared_ptr<detail::CurlCallState>& s) {
    CURL* easy = s->transfer.easy();
    CURLMcode rc = curl_multi_add_handle(Multi(multi_), easy);
    if (rc != CURLM_OK) {
        s->transfer.response().error = curl_multi_strerror(rc);
        s->finished = true;
        s->transport = nullptr;
        return;
    }
    active_[easy] = s;
}

void CurlHttpTransport::Cancel(detail::HttpCallState& base) {
    auto& s = static_cast<detail::CurlCallState&>(base);
    if (s.finished) return;
    if (inPerform_) {
        // Inside a libcurl callback: stop at the next one, finish after it.
        s.transfer.cancelRequested = true;
        // The queue holds shared pointers, so the state lives until Poll cancels it, even if the
        // caller lets go.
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
    s.transport = nullptr;
}

void CurlHttpTransport::Complete(const std::shared_ptr<detail::CurlCallState>& s, int code) {
    if (s->finished) return;
    CURL* easy = s->transfer.easy();
    // The easy handle is detached before Finish and Deliver, so a callback that starts new
    // requests meets a consistent active_.
    curl_multi_remove_handle(Multi(multi_), easy);
    active_.erase(easy);
    s->finished = true;
    s->transport = nullptr;
    // A requested cancel wins over the code libcurl gave, and Deliver is not run.
    if (s->transfer.cancelRequested) {
        s->transfer.FinishCancelled();
        return;
    }
    s->transfer.Finish(static_cast<CURLcode>(code));
    s->Deliver();
}

void CurlHttpTransport::Poll() {
    if (!multi_) return;
    // Launches made inside PumpWhileBusy are still waiting here, since that method does not add
    // them.
    for (auto& s : pendingAdd_)
        if (!s->finished) Add(s);
    pendingAdd_.clear();
    if (active_.empty()) return;
    int running = 0;
    inPerform_ = true;
    curl_multi_perform(Multi(multi_), &running);
    inPerform_ = false;

    // Adds go before cancels: a request launched and cancelled in the same callback is then in
    // active_, where Cancel finds and detaches it.
    for (auto& s : pendingAdd_)
        if (!s->finished) Add(s);
    pendingAdd_.clear();
    auto cancels = std::move(pendingCancel_);
    pendingCancel_.clear();
    for (auto& s : cancels) Cancel(*s);

    // Results are copied out first because curl_multi_remove_handle, called by Complete,
    // invalidates the CURLMsg. The shared pointers keep each state alive while callbacks change
    // active_.
    std::vector<std::pair<std::shared_ptr<detail::CurlCallState>, CURLcode>> done;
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

// Moves transfers on without completing any, so no Deliver runs from here. True means nothing
// needs Poll yet. With 3 active and only 2 still running the answer is false: one has ended, and
// its message waits in libcurl for Poll.
bool CurlHttpTransport::PumpWhileBusy(int maxMillis) {
    if (!multi_ || inPerform_ || active_.empty() || !pendingAdd_.empty()) return false;
    WaitForActivity(maxMillis);
    int running = 0;
    inPerform_ = true;
    curl_multi_perform(Multi(multi_), &running);
    inPerform_ = false;
    return running >= static_cast<int>(active_.size()) && pendingAdd_.empty() && pendingCancel_.empty();
}

void CurlHttpTransport::WaitForActivity(int maxMillis) {
    if (!multi_ || active_.empty() || maxMillis <= 0) return;
    int fds = 0;
    // Returns early on socket activity, otherwise after maxMillis.
    curl_multi_poll(Multi(multi_), nullptr, 0, maxMillis, &fds);
}

}  // namespace engine
