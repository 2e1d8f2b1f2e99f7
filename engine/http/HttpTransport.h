#pragma once
// Where an HttpClient's requests go: the network through libcurl
// (CurlHttpTransport, every engine's default) or, for tests that exercise
// no socket behaviour, an in-process fake (FakeHttpTransport). The client
// keeps the public side (calls, handles, awaiting); a transport starts,
// moves on, cancels and finishes the requests. Everything runs on the main
// thread; a transport finishes a request only inside Poll (or PumpWhileBusy),
// never inside the call that started it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "engine/http/HttpRequest.h"
#include "engine/http/HttpResponse.h"

namespace engine {

class HttpTransport;

namespace detail {

// One request as the client and its awaiters see it; each transport keeps
// its own kind (the reply, progress and whatever it needs to run it).
struct HttpCallState {
    virtual ~HttpCallState() = default;
    virtual HttpResponse& Response() = 0;
    virtual uint64_t Received() const = 0;
    // The reply body's expected size, -1 while unknown.
    virtual int64_t Total() const = 0;

    std::function<void(HttpResponse&)> onDone;
    HttpTransport* transport = nullptr;  // while in flight
    bool finished = false;

    // Marks it finished and runs onDone (once) with the reply.
    void Deliver() {
        finished = true;
        transport = nullptr;
        if (onDone) std::exchange(onDone, nullptr)(Response());
    }
};

}  // namespace detail

class HttpTransport {
public:
    virtual ~HttpTransport() = default;

    // Takes a request. Refused before sending (bad URL, method or header):
    // the state comes back finished with the reason in its reply.
    virtual std::shared_ptr<detail::HttpCallState> Launch(HttpRequest request) = 0;
    // Ends an unfinished request now; its reply reads as cancelled and no
    // callback runs.
    virtual void Cancel(detail::HttpCallState& s) = 0;
    // Moves every request on and delivers those that are done. Never blocks.
    virtual void Poll() = 0;
    // Blocks up to maxMillis for network activity (at once when none).
    virtual void WaitForActivity(int maxMillis) = 0;
    // See HttpClient::PumpWhileBusy.
    virtual bool PumpWhileBusy(int maxMillis) = 0;
    virtual size_t ActiveCount() const = 0;
};

}  // namespace engine
