/*
 * Runs the blocking HTTP calls against a local test server, with no engine or frame loop behind
 * them. Each test sets up its route first, sends a request and then checks the returned
 * HttpResponse. Two tests send from a worker thread that writes its results into locals of the
 * test body, and those results are read only after the join. The cancel flag is atomic because it
 * is set while the worker is still inside the call.
 */
#include "engine/http/HttpBlocking.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "HttpTestFixture.h"

using namespace engine;
using velto_test::Digits;

TEST(HttpBlocking, RangedGetFromAWorkerThread) {
    velto_test::TestHttpServer server;
    const std::string content = Digits(200000);
    server.Get("/file", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content(content, "application/octet-stream");
    });
    HttpResponse whole, ranged;
    std::string sunk;
    uint64_t lastProgress = 0;
    std::thread worker([&] {
        whole = HttpGetBlocking(server.Url("/file"));
        BlockingGetOptions o;
        // Skips the first 1000 of 200000 bytes, so 199000 arrive. Progress must end at 199000 as
        // well, since it counts the bytes of this transfer and not the position in the file.
        o.rangeStart = 1000;
        o.sink = [&](std::span<const uint8_t> b) {
            sunk.append(b.begin(), b.end());
            return true;
        };
        o.onProgress = [&](uint64_t received, int64_t) { lastProgress = received; };
        ranged = HttpGetBlocking(server.Url("/file"), o);
    });
    worker.join();
    EXPECT_TRUE(whole.Ok()) << whole.error;
    EXPECT_TRUE(whole.Text() == content);
    EXPECT_TRUE(ranged.Ok()) << ranged.error;
    EXPECT_TRUE(ranged.RangeHonoured(1000));
    EXPECT_TRUE(sunk == content.substr(1000));
    EXPECT_EQ(lastProgress, content.size() - 1000);
    EXPECT_TRUE(ranged.body.empty());
}

TEST(HttpBlocking, TimeOutAndCancelFlagEndAStalledGet) {
    velto_test::TestHttpServer server;
    server.Stalling("/stall");

    BlockingGetOptions timed;
    timed.limits.timeoutSeconds = 0.5;
    auto reply = HttpGetBlocking(server.Url("/stall"), timed);
    EXPECT_TRUE(reply.timedOut) << reply.error;
    EXPECT_FALSE(reply.Ok());

    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    HttpResponse cancelled;
    std::thread worker([&] {
        BlockingGetOptions o;
        // The options hold only the flag's address, so the flag has to outlive the blocking call;
        // the join below ensures that.
        o.cancel = &cancel;
        cancelled = HttpGetBlocking(server.Url("/stall"), o);
        finished = true;
    });
    // Cancel once the server holds the request; bounded in real time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server.RequestCount() < 2 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    // The timed request above was the first to be counted, so a count of 2 means this one has
    // arrived too.
    cancel = true;
    const auto cancelledAt = std::chrono::steady_clock::now();
    worker.join();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelledAt).count();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(cancelled.cancelled) << cancelled.error;
    EXPECT_FALSE(cancelled.Ok());
    EXPECT_LT(took, 2.0);
}

TEST(HttpBlocking, HeadReadsTheLengthWithoutTheBody) {
    velto_test::TestHttpServer server;
    server.Get("/file", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content(Digits(5000), "application/octet-stream");
    });
    auto req = HttpRequest::Get(server.Url("/file"));
    // httplib answers HEAD through the GET route, so the length comes from the header alone.
    req.method = "HEAD";
    auto reply = HttpSendBlocking(req);
    EXPECT_TRUE(reply.Ok()) << reply.error;
    EXPECT_EQ(reply.ContentLength(), 5000u);
    EXPECT_TRUE(reply.body.empty());
}
