/*
 * Holds the fake HTTP transport to the behaviour of the real one. The first test sends each
 * request in a table to a local httplib server through the network transport and then to the fake
 * with the same routes, and compares one-line summaries of the two replies. The other tests use
 * the fake alone, where replies move only when the engine steps a frame, so order, held replies,
 * cancelling and transport errors can be checked without waiting on a network.
 */
#include "engine/http/FakeHttpTransport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "HttpTestFixture.h"
#include "engine/core/Engine.h"

using namespace engine;
using velto_test::Bytes;
using velto_test::Digits;
using velto_test::HttpTest;

namespace {

// One route, as a small server would have it.
struct Route {
    Route(std::string p, long st, std::string b, std::string to = {})
        : path(std::move(p)), status(st), body(std::move(b)), redirectTo(std::move(to)) {}
    std::string path;
    long status = 200;
    std::string body;
    std::string redirectTo;  // a 302 to this path when set
};

// One request and what to do with the reply.
struct Ask {
    std::string name;
    std::vector<Route> routes;
    std::string method = "GET";
    std::string path;
    std::string body;
    std::optional<uint64_t> rangeStart;
    bool sink = false;
    // Has an effect only together with sink, because Build reads it when it creates the sink.
    bool sinkRefuses = false;
    bool headRefuses = false;
    uint64_t maxBodyBytes = 0;
    bool refuseRedirect = false;
    // The name of a header to add, not its value; empty adds none.
    std::string badHeader;
};

// What a caller can see of a reply, in one line.
std::string Seen(const HttpResponse& r, const std::string& sunk) {
    std::string path = r.effectiveUrl.substr(std::min(r.effectiveUrl.size(), r.effectiveUrl.find('/', 8)));
    // Length and the first 12 characters keep a big body short in a failure message: "hello" shows
    // as "5:hello".
    auto shown = [](const std::string& text) { return std::to_string(text.size()) + ":" + text.substr(0, 12); };
    // The url part stays blank when there is an error, so the two transports need not agree on it
    // then.
    return "status=" + std::to_string(r.status) + " ok=" + std::to_string(r.Ok()) + " error=" + r.error +
           " refused=" + std::to_string(r.refused) + " body=" + shown(r.Text()) + " sunk=" + shown(sunk) +
           " range=" + r.Header("Content-Range") + " url=" + (r.error.empty() ? path : "") +
           " received=" + std::to_string(r.received);
}

HttpRequest Build(const Ask& a, const std::string& base, std::string* sunk) {
    HttpRequest req;
    req.method = a.method;
    req.url = base + a.path;
    req.body = Bytes(a.body);
    req.rangeStart = a.rangeStart;
    req.maxBodyBytes = a.maxBodyBytes;
    if (!a.badHeader.empty()) req.headers.Add(a.badHeader, "x");
    // sunk is kept as a pointer, so the caller's string must outlive the request. A refusing sink
    // still stores the bytes it was handed before it returns false, and the comparison sees them.
    if (a.sink)
        req.sink = [sunk, refuse = a.sinkRefuses](std::span<const uint8_t> bytes) {
            sunk->append(bytes.begin(), bytes.end());
            return !refuse;
        };
    if (a.headRefuses) req.onHead = [](const HttpResponse&) { return false; };
    // Only the last part of the url goes into the reason, for example "not to /new". The host and
    // the case's prefix would make the two error texts differ.
    if (a.refuseRedirect)
        req.redirectCheck = [](const std::string& url, std::string* why) {
            *why = "not to " + url.substr(url.rfind('/'));
            return false;
        };
    return req;
}

// tweak sets the rarer fields after the common ones, so a table row spells out just what is
// special about it.
Ask Case(std::string name, std::vector<Route> routes, std::string path, const std::function<void(Ask&)>& tweak = {}) {
    Ask a;
    a.name = std::move(name);
    a.routes = std::move(routes);
    a.path = std::move(path);
    if (tweak) tweak(a);
    return a;
}

const std::vector<Ask>& Asks() {
    static const std::vector<Ask> asks = {
        Case("plain get", {{"/a", 200, "hello"}}, "/a"),
        Case("not found keeps its body", {{"/a", 404, "missing"}}, "/a"),
        Case("no route", {}, "/nothing"),
        Case("range from an offset", {{"/f", 200, Digits(100)}}, "/f", [](Ask& a) { a.rangeStart = 40; }),
        Case("sink takes a 2xx body", {{"/f", 200, Digits(40000)}}, "/f", [](Ask& a) { a.sink = true; }),
        Case("sink never gets an error page", {{"/f", 500, "oops"}}, "/f", [](Ask& a) { a.sink = true; }),
        Case("sink stops it", {{"/f", 200, "abc"}}, "/f", [](Ask& a) { a.sink = a.sinkRefuses = true; }),
        Case("head handler stops it", {{"/f", 200, "abc"}}, "/f", [](Ask& a) { a.headRefuses = true; }),
        Case("body over the limit", {{"/f", 200, Digits(100)}}, "/f", [](Ask& a) { a.maxBodyBytes = 50; }),
        Case("redirect followed", {{"/old", 302, "", "/new"}, {"/new", 200, "fresh"}}, "/old"),
        Case("redirect refused", {{"/old", 302, "", "/new"}, {"/new", 200, "fresh"}}, "/old",
             [](Ask& a) { a.refuseRedirect = true; }),
        Case("bad header never sent", {{"/a", 200, "hello"}}, "/a", [](Ask& a) { a.badHeader = "Bad Name"; }),
        Case("post", {{"/p", 200, "posted"}}, "/p", [](Ask& a) {
            a.method = "POST";
            a.body = "payload";
        }),
    };
    return asks;
}

// The fake answers each case as the network transport does against a real
// server with the same routes.
TEST_F(HttpTest, TheFakeAnswersAsTheNetworkDoes) {
    int n = 0;
    for (const Ask& a : Asks()) {
        SCOPED_TRACE(a.name);
        // The server keeps every route: each case under a prefix of its own.
        const std::string prefix = "/case" + std::to_string(++n);
        for (const Route& r : a.routes) {
            // Captures the route and prefix by value, as the server keeps the handler after this
            // round of the loop is over.
            auto answer = [r, prefix](const httplib::Request&, httplib::Response& res) {
                if (!r.redirectTo.empty()) return res.set_redirect(prefix + r.redirectTo);
                // Left unset, a 200 lets httplib answer a range itself.
                if (r.status != 200) res.status = static_cast<int>(r.status);
                res.set_content(r.body, "text/plain");
            };
            server.Get(prefix + r.path, answer);
            server.Post(prefix + r.path, answer);
        }
        std::string realSunk;
        auto call = http.Start(Build(a, server.Base() + prefix, &realSunk));
        const HttpResponse real = Finish(call);

        // A fresh engine and fake for each case start with no routes and no recorded requests. The
        // check for an empty request list at the end of the loop relies on that.
        engine::Engine fakeEngine{std::make_shared<ManualClock>()};
        auto& fake = HttpClient::UseTransport(fakeEngine, std::make_unique<FakeHttpTransport>());
        for (const Route& r : a.routes) {
            auto answer = [r, prefix](const HttpRequest& req, FakeHttpTransport::Reply& res) {
                if (!r.redirectTo.empty()) {
                    res.status = 302;
                    res.headers.Set("Location", prefix + r.redirectTo);
                    return;
                }
                res.status = r.status;
                res.Set(r.body, "text/plain");
                // Does by hand what httplib does for the real server. Offset 40 into 100 bytes
                // gives status 206, "bytes 40-99/100" and the last 60 bytes. An offset at or past
                // the end leaves the full 200 reply.
                if (req.rangeStart && r.status == 200 && *req.rangeStart < r.body.size()) {
                    res.status = 206;
                    res.headers.Set("Content-Range", "bytes " + std::to_string(*req.rangeStart) + "-" +
                                                         std::to_string(r.body.size() - 1) + "/" +
                                                         std::to_string(r.body.size()));
                    res.body = r.body.substr(*req.rangeStart);
                }
            };
            fake.Get(prefix + r.path, answer);
            fake.Post(prefix + r.path, answer);
        }
        std::string fakeSunk;
        auto fakeCall =
            HttpClient::ForEngine(fakeEngine).Start(Build(a, FakeHttpTransport::Base() + prefix, &fakeSunk));
        // The limit of three frames turns a reply that never comes into a failure on the next line
        // instead of an endless loop.
        for (int i = 0; i < 3 && !fakeCall.Done(); ++i) fakeEngine.StepFrame(1.0 / 60.0);
        ASSERT_TRUE(fakeCall.Done());
        const HttpResponse faked = fakeCall.Take();
        // A route with no handler: httplib's 404 has no body, the fake's says so.
        if (a.routes.empty()) {
            EXPECT_EQ(real.status, 404);
            EXPECT_EQ(faked.status, 404);
            continue;
        }
        EXPECT_EQ(Seen(faked, fakeSunk), Seen(real, realSunk));
        // A bad header name has to be caught before the request reaches the transport, so the fake
        // must not have recorded one.
        if (!a.badHeader.empty()) {
            EXPECT_TRUE(fake.Requests().empty());
        }
    }
}

// Members are initialised in the order they are declared, and that order matters: the engine comes
// first, then the fake is installed as its transport, then the client is fetched. Both references
// point to objects tied to the engine, so they are good only as long as it lives.
struct FakeTest : ::testing::Test {
    engine::Engine engine{std::make_shared<ManualClock>()};
    FakeHttpTransport& fake = HttpClient::UseTransport(engine, std::make_unique<FakeHttpTransport>());
    HttpClient& http = HttpClient::ForEngine(engine);
};

// Replies come in a later frame, never inside the call; a request started
// in a callback waits for the next one.
TEST_F(FakeTest, RepliesArriveInTheNextPollAndCallbacksWaitTheirTurn) {
    fake.Serve("/a", "A", "text/plain");
    std::vector<std::string> order;
    // The callback sends a second request to the same route while the first reply is still being
    // delivered. Both callbacks write to order, a local that must outlive the two frames below.
    http.Send(HttpRequest::Get(fake.Url("/a")), [&](HttpResponse& r) {
        order.push_back("first " + r.Text());
        http.Send(HttpRequest::Get(fake.Url("/a")), [&](HttpResponse& again) { order.push_back("second " + again.Text()); });
    });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(http.ActiveCount(), 1u);
    // This frame delivers "first A" and starts the second request. If the client also served
    // requests added during the same poll, "second A" would already be here.
    engine.StepFrame(1.0 / 60.0);
    EXPECT_EQ(order, std::vector<std::string>{"first A"});
    engine.StepFrame(1.0 / 60.0);
    EXPECT_EQ(order, (std::vector<std::string>{"first A", "second A"}));
    EXPECT_EQ(fake.CountOf("/a"), 2u);
    EXPECT_EQ(http.ActiveCount(), 0u);
}

TEST_F(FakeTest, AHeldReplyWaitsForReleaseAndCanBeCancelled) {
    int asked = 0;
    fake.Get("/slow", [&](const HttpRequest&, FakeHttpTransport::Reply& r) {
        ++asked;
        r.Set("late", "text/plain");
        // A held reply has been produced but is not delivered until Release is called, however
        // many frames pass.
        r.hold = true;
    });
    auto kept = http.Get(fake.Url("/slow"));
    auto dropped = http.Get(fake.Url("/slow"));
    for (int i = 0; i < 5; ++i) engine.StepFrame(1.0 / 60.0);
    EXPECT_FALSE(kept.Done());
    // Cancelling takes effect at once, with no frame in between, and while the reply is still
    // held. Release then has only the kept request to finish.
    dropped.Cancel();
    EXPECT_TRUE(dropped.Response().cancelled);
    fake.Release();
    engine.StepFrame(1.0 / 60.0);
    ASSERT_TRUE(kept.Done());
    EXPECT_EQ(kept.Response().Text(), "late");
    EXPECT_EQ(asked, 2);  // each request asked once
}

TEST_F(FakeTest, TransportErrorsAndTimeOutsReadAsTheNetworksDo) {
    // An error text on the reply stands for a failure below HTTP: the caller sees status 0 and a
    // response that is not completed, unlike a 404 or 500.
    fake.Get("/down", [](const HttpRequest&, FakeHttpTransport::Reply& r) { r.error = "Could not connect"; });
    fake.Get("/stall", [](const HttpRequest&, FakeHttpTransport::Reply& r) {
        r.error = "Operation timed out";
        r.timedOut = true;
    });
    auto down = http.Get(fake.Url("/down"));
    auto stall = http.Get(fake.Url("/stall"));
    // No route is involved here: the scheme itself has to be refused, with an error and not with a
    // missing route's 404.
    auto other = http.Get("ftp://fake.invalid/x");
    // One frame is enough to settle all three requests, the refused one included.
    engine.StepFrame(1.0 / 60.0);
    EXPECT_EQ(down.Response().status, 0);
    EXPECT_FALSE(down.Response().Completed());
    EXPECT_EQ(down.Response().error, "Could not connect");
    EXPECT_TRUE(stall.Response().timedOut);
    EXPECT_FALSE(other.Response().Ok());
    EXPECT_NE(other.Response().error.find("unsupported protocol"), std::string::npos);
}

}  // namespace
