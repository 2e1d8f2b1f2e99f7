/*
 * Answers requests from registered handlers instead of the network. Launch only checks and queues
 * a request; Poll passes it to Answer, which finds the handler, follows redirects and gives the
 * final reply to Deliver, and Deliver feeds the request's callbacks in chunks. A reply marked
 * `hold` parks its request in active_ until Release and a later Poll. Nothing here is locked, so
 * calls must not overlap across threads.
 */
#include "engine/http/FakeHttpTransport.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <span>

#include "engine/http/HttpTransfer.h"

namespace engine {

namespace detail {
struct FakeCallState : HttpCallState {
    explicit FakeCallState(HttpRequest r) : request(std::move(r)) {}
    HttpResponse& Response() override { return response; }
    uint64_t Received() const override { return response.received; }
    int64_t Total() const override { return total; }

    HttpRequest request;
    HttpResponse response;
    // -1 until a reply gives a Content-Length.
    int64_t total = -1;
    // A reply that holds, kept until Release().
    std::optional<FakeHttpTransport::Reply> held;
    bool released = false;
    // Set while its reply is being handed over: a cancel from a callback
    // stops the hand-over at the next step.
    bool delivering = false;
    bool cancelRequested = false;
};
}  // namespace detail

namespace {

// Bodies go out in pieces so that sinks and progress callbacks run several times: 40000 bytes
// arrive as 16384, 16384 and 7232.
constexpr size_t kChunk = 16 * 1024;
constexpr int kMaxRedirects = 10;
// libcurl's codes, as the network transport reports them.
constexpr int kCouldNotConnect = 7;
constexpr int kWriteError = 23;
constexpr int kTimedOut = 28;
constexpr int kAborted = 42;
constexpr int kTooManyRedirects = 47;

// The path of an absolute URL, without query or fragment ("/" when none).
std::string PathOf(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t start = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (start == std::string::npos) return "/";
    const size_t end = url.find_first_of("?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string OriginOf(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    const size_t slash = url.find('/', scheme + 3);
    // Without a slash after the host, npos makes substr return the whole URL.
    return url.substr(0, slash);
}

// A Location resolved against the URL it came from (absolute, or a path).
std::string Resolve(const std::string& from, const std::string& location) {
    if (location.find("://") != std::string::npos) return location;
    if (!location.empty() && location.front() == '/') return OriginOf(from) + location;
    const std::string path = PathOf(from);
    return OriginOf(from) + path.substr(0, path.rfind('/') + 1) + location;
}

// Fills in the response only; callers set `finished` and clear `transport` themselves.
void Cancelled(HttpResponse& r) {
    r.cancelled = true;
    r.error = "cancelled";
    r.curlCode = kAborted;
}

}  // namespace

FakeHttpTransport::FakeHttpTransport() = default;

FakeHttpTransport::~FakeHttpTransport() {
    for (auto& s : active_) {
        Cancelled(s->response);
        s->finished = true;
        // Callers may hold the state longer than the transport lives, so the link back is cut.
        s->transport = nullptr;
    }
}

void FakeHttpTransport::On(std::string method, std::string path, Handler handler) {
    // A second handler for the same method and path replaces the first.
    handlers_[{std::move(method), std::move(path)}] = std::move(handler);
}

void FakeHttpTransport::Serve(std::string path, std::string body, std::string contentType) {
    Get(std::move(path), [body = std::move(body), type = std::move(contentType)](const HttpRequest& req, Reply& r) {
        r.headers.Set("Content-Type", type);
        if (req.rangeStart && *req.rangeStart < body.size()) {
            r.status = 206;
            r.headers.Set("Content-Range", "bytes " + std::to_string(*req.rangeStart) + "-" +
                                               std::to_string(body.size() - 1) + "/" + std::to_string(body.size()));
            r.body = body.substr(*req.rangeStart);
        } else if (req.rangeStart && !body.empty()) {
            r.status = 416;
            r.headers.Set("Content-Range", "bytes */" + std::to_string(body.size()));
        } else {
            r.body = body;
        }
    });
}

size_t FakeHttpTransport::CountOf(const std::string& path) const {
    // Counts requests as the handlers see them, so each redirect hop counts, also one that ended
    // in a 404.
    return static_cast<size_t>(std::count_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.path == path; }));
}

void FakeHttpTransport::Release() {
    for (auto& s : active_)
        if (s->held) s->released = true;
}

std::shared_ptr<detail::HttpCallState> FakeHttpTransport::Launch(HttpRequest request) {
    auto s = std::make_shared<detail::FakeCallState>(std::move(request));
    std::string why = detail::RequestProblem(s->request);
    const std::string& url = s->request.url;
    // rfind with position 0 tests the prefix only. A rejected request returns finished and is
    // never queued, so it does not show up in seen_.
    if (why.empty() && url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        why = "unsupported protocol in " + url;
    if (!why.empty()) {
        s->response.error = std::move(why);
        s->finished = true;
        return s;
    }
    s->transport = this;
    active_.push_back(s);
    return s;
}

void FakeHttpTransport::Cancel(detail::HttpCallState& base) {
    auto& s = static_cast<detail::FakeCallState&>(base);
    if (s.finished) return;
    if (s.delivering) {
        // Deliver is still using this state, so only the flag is set; its loop stops before the
        // next chunk and Poll records the cancel.
        s.cancelRequested = true;
        return;
    }
    auto keep = std::find_if(active_.begin(), active_.end(), [&](auto& p) { return p.get() == &s; });
    std::shared_ptr<detail::FakeCallState> hold;
    if (keep != active_.end()) {
        hold = *keep;  // `s` may belong to the list alone
        active_.erase(keep);
    }
    Cancelled(s.response);
    s.finished = true;
    s.transport = nullptr;
}

void FakeHttpTransport::Poll() {
    // Those started before this Poll; callbacks may start (answered in the
    // next Poll) or cancel others meanwhile.
    std::vector<std::shared_ptr<detail::FakeCallState>> due;
    // A copy of the list, because callbacks may add to or erase from active_, which would
    // invalidate an iteration over it.
    for (auto& s : active_)
        if (!s->held || s->released) due.push_back(s);
    for (auto& s : due) {
        if (s->finished) continue;  // cancelled by an earlier one's callback
        // False means the reply is now held; the request stays in active_.
        if (!Answer(*s)) continue;
        active_.erase(std::remove(active_.begin(), active_.end(), s), active_.end());
        if (s->cancelRequested) {
            s->finished = true;
            s->transport = nullptr;
            Cancelled(s->response);
            continue;
        }
        s->Deliver();
    }
}

// Produces the final reply for one request, one loop turn per hop. Returns false only when a
// handler's reply is held; true means the response is filled in, errors included.
bool FakeHttpTransport::Answer(detail::FakeCallState& s) {
    std::string url = s.request.url;
    for (int hop = 0;; ++hop) {
        Reply reply;
        if (s.held) {
            reply = std::move(*s.held);  // released
            // Must be emptied: if this reply redirects, the next turn has to look up a handler and
            // not take the held branch again.
            s.held.reset();
            s.released = false;
            // The hop that was held may lie behind redirects, so relative targets resolve against
            // its URL, not the request's.
            url = s.response.effectiveUrl;
        } else {
            const std::string path = PathOf(url);
            seen_.push_back({s.request.method, url, path, s.request.headers,
                             std::string(s.request.body.begin(), s.request.body.end()), s.request.rangeStart});
            // HEAD uses the GET handler; Deliver then drops the body. Unless a handler is
            // registered for this method and path, the reply is a 404.
            auto it = handlers_.find({s.request.method == "HEAD" ? "GET" : s.request.method, path});
            if (it == handlers_.end()) {
                reply.status = 404;
                reply.Set("not found", "text/plain");
            } else {
                try {
                    it->second(s.request, reply);
                } catch (const std::exception& e) {
                    // Starts afresh, so that nothing the handler set before it threw gets into the
                    // 500 reply.
                    reply = Reply{};
                    reply.status = 500;
                    reply.Set(e.what(), "text/plain");
                }
            }
            s.response.effectiveUrl = url;
            if (reply.hold) {
                s.held = std::move(reply);
                return false;
            }
        }
        const std::string* location = reply.headers.Find("Location");
        // A 3xx reply without a usable Location falls through and is delivered as an ordinary
        // reply.
        if (reply.error.empty() && reply.status >= 300 && reply.status < 400 && location && !location->empty()) {
            const std::string target = Resolve(url, *location);
            std::string why;
            // Asked for every hop, before the target's handler can see the request.
            if (s.request.redirectCheck && !s.request.redirectCheck(target, &why)) {
                s.response.status = reply.status;
                s.response.headers = reply.headers;
                s.response.refused = true;
                s.response.error = why.empty() ? "redirect to " + target + " refused" : why;
                s.response.curlCode = kWriteError;
                return true;
            }
            // `hop` starts at 0, so turns 0 to 9 may each follow a redirect; one more at hop 10
            // ends with the error.
            if (hop + 1 > kMaxRedirects) {
                s.response.status = reply.status;
                s.response.error = "Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed";
                s.response.curlCode = kTooManyRedirects;
                return true;
            }
            url = target;
            continue;
        }
        Deliver(s, reply);
        return true;
    }
}

// Hands over the final reply in the order head, then for each chunk the body and its progress.
// Failures end up in the response and exceptions do not leave this method, so Poll can go on with
// its other requests.
void FakeHttpTransport::Deliver(detail::FakeCallState& s, Reply& reply) {
    HttpResponse& resp = s.response;
    const HttpRequest& req = s.request;
    if (!reply.error.empty()) {
        resp.error = reply.error;
        resp.timedOut = reply.timedOut;
        resp.curlCode = reply.timedOut ? kTimedOut : kCouldNotConnect;
        return;
    }
    resp.status = reply.status;
    resp.headers = std::move(reply.headers);
    if (req.method == "HEAD") reply.body.clear();
    if (!resp.headers.Has("Content-Length")) resp.headers.Set("Content-Length", std::to_string(reply.body.size()));
    if (auto len = resp.ContentLength()) s.total = static_cast<int64_t>(*len);
    // The sink gets the body of 2xx replies only, so an error page never ends up in a download.
    const bool toSink = req.sink && resp.status >= 200 && resp.status < 300;

    std::string abort;
    s.delivering = true;
    try {
        if (req.onHead && !req.onHead(resp)) abort = "aborted by the head handler";
        const auto* bytes = reinterpret_cast<const uint8_t*>(reply.body.data());
        for (size_t at = 0; abort.empty() && !s.cancelRequested && at < reply.body.size(); at += kChunk) {
            const size_t len = std::min(kChunk, reply.body.size() - at);
            // Counted before the chunk is accepted, so `received` includes one that the sink or
            // the size limit turns down.
            resp.received += len;
            if (toSink) {
                if (!req.sink(std::span<const uint8_t>(bytes + at, len))) abort = "aborted by the sink";
            } else if (req.sink) {
                // Keeps the start of an error body up to kErrorBodyKeep; the inner min stops the
                // unsigned subtraction from wrapping below zero.
                const size_t room = detail::kErrorBodyKeep - std::min(detail::kErrorBodyKeep, resp.body.size());
                resp.body.insert(resp.body.end(), bytes + at, bytes + at + std::min(room, len));
            } else if (req.maxBodyBytes && resp.body.size() + len > req.maxBodyBytes) {
                // The chunk that would pass the limit is not stored at all: with a limit of 20000
                // and a body of 40000, 16384 bytes stay in resp.body. A limit of 0 means none.
                abort = "reply body larger than " + std::to_string(req.maxBodyBytes) + " bytes";
            } else {
                resp.body.insert(resp.body.end(), bytes + at, bytes + at + len);
            }
            if (abort.empty() && req.onProgress) req.onProgress(resp.received, s.total);
        }
    } catch (const std::exception& e) {
        abort = std::string("handler failed: ") + e.what();
    } catch (...) {
        abort = "handler failed";
    }
    s.delivering = false;
    // After a cancel the abort text is dropped, as Poll marks the response as cancelled instead.
    if (!abort.empty() && !s.cancelRequested) {
        resp.error = abort;
        resp.curlCode = kWriteError;
    }
}

}  // namespace engine
