/*
 * Drives the engine's frame-polled HTTP client against a local server and checks what callers see
 * of each reply. Most tests register routes, start a request, step frames until it ends and then
 * inspect the HttpResponse. Requests are started in three ways: as a call that is polled or
 * finished by the test, as a call awaited inside a frame task, or with a callback through Send.
 * Handlers capture test locals by reference, so those locals must live until the request has ended
 * or been cancelled. The last part covers cancelling, refused requests, the end of the engine and
 * failures inside handlers.
 */
#include "engine/http/HttpClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/http/HttpSettings.h"
#include "HttpTestFixture.h"

using namespace engine;
using velto_test::Bytes;
using velto_test::Digits;
using velto_test::SettingsGuard;
using velto_test::HttpTest;

namespace {

// Takes the URL by value, so the coroutine frame keeps its own copy across the suspension. The two
// pointers are not kept alive by the task and must outlive it. The flag is set after the reply is
// stored, so a caller that sees it true can read the whole reply.
Task FetchInto(std::string url, HttpResponse* out, bool* done) {
    *out = co_await Http().Get(url);
    *done = true;
}

// Awaits a named call, where FetchInto awaits a temporary, so both forms are covered. The second
// request starts only after the first reply has been stored, which makes the bodies arrive in
// order.
Task FetchTwice(std::string url, std::vector<std::string>* bodies) {
    for (int i = 0; i < 2; ++i) {
        auto call = Http().Get(url);
        auto reply = co_await call;
        bodies->push_back(reply.Text());
    }
}

// The body and headers are moved into the request, so the task's own copies must not be used after
// the Post.
Task PostInto(std::string url, std::vector<uint8_t> body, HttpResponse* out, bool* done) {
    HttpHeaders headers;
    headers.Add("Content-Type", "application/x-protobuf");
    headers.Add("Accept", "*/*");
    *out = co_await Http().Post(url, std::move(body), std::move(headers));
    *done = true;
}

}  // namespace

TEST_F(HttpTest, GetReturnsBodyStatusAndHeaders) {
    server.Get("/hello", [](const httplib::Request&, httplib::Response& r) {
        r.set_header("ETag", "\"v1\"");
        r.set_content("hello world", "text/plain");
    });
    auto call = http.Get(server.Url("/hello"));
    auto reply = Finish(call);
    EXPECT_TRUE(reply.Ok()) << reply.error;
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.Text(), "hello world");
    // The lower-case name has to find the header sent as Content-Type, because HTTP header names
    // ignore case.
    EXPECT_EQ(reply.Header("content-type"), "text/plain");
    EXPECT_EQ(reply.ETag(), "\"v1\"");
    // "hello world" is 11 bytes; the announced length and the count of bytes received must agree.
    EXPECT_EQ(reply.ContentLength(), 11u);
    EXPECT_EQ(reply.received, 11u);
}

TEST_F(HttpTest, FrameTaskAwaitsTheReply) {
    server.Get("/a", [](const httplib::Request&, httplib::Response& r) { r.set_content("A", "text/plain"); });
    HttpResponse reply;
    bool done = false;
    fx.engine.tasks().Start(FetchInto(server.Url("/a"), &reply, &done));
    EXPECT_FALSE(done);  // never in the frame that sent it
    ASSERT_TRUE(StepUntil([&] { return done; }));
    EXPECT_TRUE(reply.Ok());
    EXPECT_EQ(reply.Text(), "A");

    std::vector<std::string> bodies;
    fx.engine.tasks().Start(FetchTwice(server.Url("/a"), &bodies));
    ASSERT_TRUE(StepUntil([&] { return bodies.size() == 2; }));
    EXPECT_EQ(bodies, (std::vector<std::string>{"A", "A"}));
}

TEST_F(HttpTest, PostSendsBytesAndHeaders) {
    std::string gotType, gotAccept, gotBody;
    server.Post("/rpc", [&](const httplib::Request& req, httplib::Response& r) {
        gotType = req.get_header_value("Content-Type");
        gotAccept = req.get_header_value("Accept");
        gotBody = req.body;
        // The explicit length is needed because the first byte is zero: built from the bare
        // literal, the string would be empty. Two binary bytes and the five letters make 7.
        r.set_content(std::string("\x00\x01reply", 7), "application/x-protobuf");
    });
    // Binary bytes with a zero inside, and large enough to need several packets.
    std::string payload = std::string("\x08\x00\x12\x03", 4) + Digits(100000);
    // The task writes through pointers to these two locals, so the test has to stay in this scope
    // until done is true.
    HttpResponse reply;
    bool done = false;
    fx.engine.tasks().Start(PostInto(server.Url("/rpc"), Bytes(payload), &reply, &done));
    ASSERT_TRUE(StepUntil([&] { return done; }));
    EXPECT_TRUE(reply.Ok()) << reply.error;
    EXPECT_EQ(gotType, "application/x-protobuf");
    EXPECT_EQ(gotAccept, "*/*");
    EXPECT_EQ(gotBody, payload);
    EXPECT_EQ(reply.Text(), std::string("\x00\x01reply", 7));
}

TEST_F(HttpTest, PostFormSendsUrlEncodedFieldsInOrder) {
    std::string body, type, orderId, odd;
    server.Post("/pay", [&](const httplib::Request& req, httplib::Response& r) {
        body = req.body;
        type = req.get_header_value("Content-Type");
        orderId = req.get_param_value("orderId");
        odd = req.get_param_value("odd key");
        r.set_content("ok", "text/plain");
    });
    auto call = http.PostForm(server.Url("/pay"),
                              {{"orderId", "A&B=1"}, {"out_trade_no", "test_order"}, {"status", "1"},
                               {"odd key", "\xe4\xb8\xad \xe6\x96\x87"}});
    auto reply = Finish(call);
    EXPECT_TRUE(reply.Ok()) << reply.error;
    EXPECT_EQ(type, "application/x-www-form-urlencoded");
    // A raw & or = inside a value would be read as a field border, so A&B=1 must travel as
    // A%26B%3D1. The rfind from position 0 is a prefix test that ends at the last plain field; the
    // odd key and its non-ASCII value are checked through the server's decoded parameters instead.
    EXPECT_EQ(body.rfind("orderId=A%26B%3D1&out_trade_no=test_order&status=1&", 0), 0u) << body;
    EXPECT_EQ(orderId, "A&B=1");
    EXPECT_EQ(odd, "\xe4\xb8\xad \xe6\x96\x87");
}

TEST_F(HttpTest, ErrorStatusesAreNotOkAndKeepTheirBody) {
    server.Get("/missing", [](const httplib::Request&, httplib::Response& r) {
        r.status = 404;
        r.set_content("no such file", "text/plain");
    });
    server.Get("/broken", [](const httplib::Request&, httplib::Response& r) {
        r.status = 500;
        r.set_content("server fault", "text/plain");
    });
    struct Case { const char* path; long status; const char* body; };
    // An HTTP error status is still a finished exchange: Completed is true and the error text
    // stays empty, while Ok is false. Callers can therefore tell a server's refusal, which has a
    // status and a body, from a transport failure, which has neither.
    for (const Case& c : {Case{"/missing", 404, "no such file"}, Case{"/broken", 500, "server fault"}}) {
        auto call = http.Get(server.Url(c.path));
        auto reply = Finish(call);
        EXPECT_FALSE(reply.Ok()) << c.path;
        EXPECT_TRUE(reply.Completed()) << c.path;
        EXPECT_TRUE(reply.error.empty()) << c.path;
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.Text(), c.body);
    }
}

TEST_F(HttpTest, TransportFailureIsNotOkWithErrorText) {
    // A port nobody listens on: take a free one and close it again.
    std::string url;
    {
        velto_test::TestHttpServer gone;
        url = gone.Url("/x");
    }
    auto call = http.Get(url);
    auto reply = Finish(call);
    EXPECT_FALSE(reply.Ok());
    EXPECT_FALSE(reply.Completed());
    // No reply head ever came, so the status stays 0 and only the error text and the curl code
    // tell what happened.
    EXPECT_EQ(reply.status, 0);
    EXPECT_FALSE(reply.error.empty());
    EXPECT_NE(reply.curlCode, 0);
}

TEST_F(HttpTest, RedirectGivesTheFinalReplyOnly) {
    server.Get("/old", [](const httplib::Request&, httplib::Response& r) {
        r.set_header("X-Old", "1");
        r.set_redirect("/new");
        r.set_content("moved", "text/plain");
    });
    server.Get("/new", [](const httplib::Request&, httplib::Response& r) { r.set_content("fresh", "text/plain"); });
    auto call = http.Get(server.Url("/old"));
    auto reply = Finish(call);
    EXPECT_TRUE(reply.Ok());
    EXPECT_EQ(reply.Text(), "fresh");
    // The redirect reply has headers and a body of its own. Neither may leak into the final reply,
    // or a caller could take a header of /old for one of /new.
    EXPECT_FALSE(reply.headers.Has("X-Old"));
    EXPECT_EQ(reply.effectiveUrl, server.Url("/new"));
}

TEST_F(HttpTest, RangeHonouredGives206FromTheOffset) {
    const std::string content = Digits(1000);
    server.Get("/file", [&](const httplib::Request&, httplib::Response& r) {
        // The handler hands over the full content; httplib cuts out the requested range and turns
        // the status into 206.
        r.set_content(content, "application/octet-stream");
    });
    std::string got;
    long statusAtHead = 0;
    // Turns false if the sink runs while statusAtHead is still 0, which proves that the head
    // handler comes before the first body byte. A resuming caller relies on this order to decide
    // whether the bytes may be appended.
    bool headBeforeBytes = true;
    auto req = HttpRequest::Download(server.Url("/file"), [&](std::span<const uint8_t> b) {
        if (statusAtHead == 0) headBeforeBytes = false;
        got.append(b.begin(), b.end());
        return true;
    }, 300);
    req.onHead = [&](const HttpResponse& head) {
        statusAtHead = head.status;
        return true;
    };
    auto call = http.Start(std::move(req));
    auto reply = Finish(call);
    EXPECT_TRUE(reply.Ok()) << reply.error;
    EXPECT_EQ(reply.status, 206);
    EXPECT_TRUE(headBeforeBytes);
    EXPECT_EQ(statusAtHead, 206);
    EXPECT_TRUE(reply.RangeHonoured(300));
    ASSERT_TRUE(reply.Range());
    // From offset 300 of 1000 bytes the last index is 999, which is inclusive, so 999 - 300 + 1 =
    // 700 bytes follow. That is also the content length, which covers the part sent and not the
    // whole file.
    EXPECT_EQ(*reply.Range(), (ContentRange{300, 999, 1000}));
    EXPECT_EQ(reply.ContentLength(), 700u);
    EXPECT_EQ(got, content.substr(300));
    EXPECT_TRUE(reply.body.empty());  // went to the sink
    EXPECT_EQ(server.Requests().back().Header("Range"), "bytes=300-");
}

TEST_F(HttpTest, ServerIgnoringRangeIsToldApart) {
    const std::string content = Digits(500);
    server.Get("/file", [&](const httplib::Request&, httplib::Response& r) {
        velto_test::TestHttpServer::SendIgnoringRange(r, content);
    });
    std::string got;
    // The last two arguments are the offset and the entity tag. They go out as Range and If-Range,
    // which asks for the remainder only if the file still matches that tag.
    auto req = HttpRequest::Download(server.Url("/file"), [&](std::span<const uint8_t> b) {
        got.append(b.begin(), b.end());
        return true;
    }, 100, "\"etag-1\"");
    bool stoppedAtHead = false;
    // A resuming caller refuses the whole body rather than append it.
    req.onHead = [&](const HttpResponse& head) {
        // The server answers 200 with the full body, so RangeHonoured(100) is false and the
        // handler returns false. That ends the transfer before the sink gets a byte; without it,
        // bytes from offset 0 would be added to a partial file that already holds 100.
        stoppedAtHead = !head.RangeHonoured(100);
        return !stoppedAtHead;
    };
    auto call = http.Start(std::move(req));
    auto reply = Finish(call);
    EXPECT_TRUE(stoppedAtHead);
    EXPECT_EQ(reply.status, 200);
    EXPECT_FALSE(reply.RangeHonoured(100));
    EXPECT_FALSE(reply.Ok());
    // A stop by the head handler has its own error text, so the reply is not Ok even though its
    // status is 200.
    EXPECT_EQ(reply.error, "aborted by the head handler");
    EXPECT_TRUE(got.empty());
    auto seen = server.Requests().back();
    EXPECT_EQ(seen.Header("Range"), "bytes=100-");
    EXPECT_EQ(seen.Header("If-Range"), "\"etag-1\"");

    // Without a head handler the whole body arrives and reads as a 200.
    got.clear();
    auto call2 = http.Download(server.Url("/file"), [&](std::span<const uint8_t> b) {
        got.append(b.begin(), b.end());
        return true;
    }, 100);
    auto reply2 = Finish(call2);
    EXPECT_TRUE(reply2.Ok());
    EXPECT_EQ(reply2.status, 200);
    // Ok alone does not prove that a resume worked: this reply is Ok yet starts at byte 0. A
    // caller that passes an offset has to check RangeHonoured too.
    EXPECT_FALSE(reply2.RangeHonoured(100));
    EXPECT_EQ(got, content);
}

TEST_F(HttpTest, StreamingSinkGetsEveryByteWithProgress) {
    // 3 MiB and 17 bytes, 3145745 in all. The odd size is no multiple of a power-of-two buffer, so
    // a lost short tail would show in the size check.
    const std::string content = Digits(3 * 1024 * 1024 + 17);
    server.Get("/big", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content(content, "application/octet-stream");
    });
    std::string got;
    size_t chunks = 0;
    std::vector<std::pair<uint64_t, int64_t>> progress;
    auto req = HttpRequest::Download(server.Url("/big"), [&](std::span<const uint8_t> b) {
        ++chunks;
        got.append(b.begin(), b.end());
        return true;
    });
    req.onProgress = [&](uint64_t received, int64_t total) { progress.emplace_back(received, total); };
    auto call = http.Start(std::move(req));
    std::vector<uint64_t> polled;
    ASSERT_TRUE(StepUntil([&] {
        // Sampled on each pass, including the one that finds the call done. Passes without new
        // data repeat the last value, so the samples need only never fall.
        polled.push_back(call.Received());
        return call.Done();
    }));
    EXPECT_EQ(call.Total(), static_cast<int64_t>(content.size()));
    auto reply = call.Take();
    EXPECT_TRUE(reply.Ok()) << reply.error;
    EXPECT_EQ(got.size(), content.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print both strings of 3 MB.
    EXPECT_TRUE(got == content);
    EXPECT_GT(chunks, 1u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, content.size());
    for (size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].second, static_cast<int64_t>(content.size()));
        if (i > 0) {
            // Progress must grow strictly, unlike the polled samples: a report without new bytes
            // would fail here. The total has to be known from the first report on.
            EXPECT_GT(progress[i].first, progress[i - 1].first);
        }
    }
    EXPECT_TRUE(std::is_sorted(polled.begin(), polled.end()));
    EXPECT_EQ(reply.received, content.size());
}

TEST_F(HttpTest, SinkNeverGetsAnErrorPage) {
    server.Get("/gone", [](const httplib::Request&, httplib::Response& r) {
        r.status = 404;
        r.set_content("<html>not found</html>", "text/html");
    });
    std::string got;
    auto call = http.Download(server.Url("/gone"), [&](std::span<const uint8_t> b) {
        got.append(b.begin(), b.end());
        return true;
    }, 0);
    auto reply = Finish(call);
    EXPECT_FALSE(reply.Ok());
    EXPECT_EQ(reply.status, 404);
    EXPECT_TRUE(got.empty());
    // The body of an error status goes to the reply although a sink is set. A download that writes
    // its sink to disk thus never stores a 404 page as file content, and the caller can still read
    // the server's message.
    EXPECT_EQ(reply.Text(), "<html>not found</html>");
}

TEST_F(HttpTest, SinkReturningFalseStopsTheTransfer) {
    server.Get("/big", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(std::string(2 * 1024 * 1024, 'x'), "application/octet-stream");
    });
    auto call = http.Download(server.Url("/big"), [](std::span<const uint8_t>) { return false; });
    auto reply = Finish(call);
    EXPECT_FALSE(reply.Ok());
    EXPECT_EQ(reply.error, "aborted by the sink");
    // A stop by the sink is reported as an error of its own. The cancelled flag is kept for calls
    // ended through Cancel or by dropping their owner.
    EXPECT_FALSE(reply.cancelled);
}

TEST_F(HttpTest, TimeOutsEndAStalledRequest) {
    server.Stalling("/stall");
    // The body starts, then the server goes quiet.
    server.Get("/trickle", [&](const httplib::Request&, httplib::Response& r) {
        // httplib calls the provider again with the offset reached so far. At offset 0 it writes
        // one byte; the next call, at offset 1, goes into the stall, so the client has a head and
        // one byte and then silence.
        r.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) return sink.write("x", 1);
            return !server.Stall(std::chrono::seconds(30));
        });
    });
    SettingsGuard guard;
    // Starts from the saved settings, so that only the timeout differs from the process defaults.
    HttpSettings s = guard.saved;
    s.timeoutSeconds = 0.5;
    SetHttpSettings(s);

    struct Case { const char* name; const char* path; HttpLimits limits; };
    HttpLimits perRequest;
    perRequest.timeoutSeconds = 0.5;
    HttpLimits lowSpeed;
    lowSpeed.timeoutSeconds = 0;  // off: only the low-speed limit can end it
    // With one byte sent and then nothing, the rate falls under 100 bytes per second, and after 1
    // second of that the transfer is ended.
    lowSpeed.lowSpeedBytesPerSecond = 100;
    lowSpeed.lowSpeedSeconds = 1;
    // The empty limits in the first case make the request fall back to the process default set
    // above.
    for (const Case& c : {Case{"process default", "/stall", {}}, Case{"per request", "/stall", perRequest},
                          Case{"low speed", "/trickle", lowSpeed}}) {
        const auto start = std::chrono::steady_clock::now();
        auto call = http.Get(server.Url(c.path), c.limits);
        auto reply = Finish(call, 5.0);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(reply.Ok()) << c.name;
        EXPECT_TRUE(reply.timedOut) << c.name << ": " << reply.error;
        EXPECT_FALSE(reply.error.empty()) << c.name;
        // The limits are 0.5 s and 1 s, so 4 s leaves room for a slow machine and is still far
        // below the 30 s stall.
        EXPECT_LT(took, 4.0) << c.name;
    }
}

TEST_F(HttpTest, CancelEndsARequestAtOnce) {
    server.Stalling("/stall");
    auto call = http.Get(server.Url("/stall"));
    bool finishedCallback = false;
    auto handle = http.Send(HttpRequest::Get(server.Url("/stall")), [&](HttpResponse&) { finishedCallback = true; });
    // Waits until both requests have reached the server, so the cancel below hits transfers under
    // way and not ones still queued.
    ASSERT_TRUE(StepUntil([&] { return server.RequestCount() == 2; }));
    EXPECT_EQ(http.ActiveCount(), 2u);
    call.Cancel();
    handle.Cancel();
    // Checked with no frame step in between: Cancel must take effect before it returns, both for
    // the call and for the Send handle.
    EXPECT_TRUE(call.Done());
    EXPECT_TRUE(handle.Done());
    EXPECT_EQ(http.ActiveCount(), 0u);
    auto reply = call.Take();
    EXPECT_TRUE(reply.cancelled);
    EXPECT_FALSE(reply.Ok());
    // Further frames give a late callback the chance to run; a cancelled Send must never make it.
    fx.Step(0.1, 3);
    EXPECT_FALSE(finishedCallback);
}

TEST_F(HttpTest, DestroyingTheAwaitingTaskCancelsItsRequest) {
    server.Stalling("/stall");
    HttpResponse reply;
    bool done = false;
    auto task = fx.engine.tasks().Start(FetchInto(server.Url("/stall"), &reply, &done));
    ASSERT_TRUE(StepUntil([&] { return server.RequestCount() == 1; }));
    EXPECT_EQ(http.ActiveCount(), 1u);
    // Stopping the task drops the call it was awaiting, which cancels the request at once. The
    // coroutine never resumes, so done stays false and nothing is written to the reply.
    fx.engine.tasks().Stop(task);
    EXPECT_EQ(http.ActiveCount(), 0u);
    EXPECT_FALSE(done);

    // Dropping an unawaited call cancels it too.
    http.Get(server.Url("/stall"));
    EXPECT_EQ(http.ActiveCount(), 0u);
}

TEST_F(HttpTest, CancelFromInsideASink) {
    server.Get("/big", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(std::string(4 * 1024 * 1024, 'x'), "application/octet-stream");
    });
    // Declared before the download starts so that the sink can capture it by reference. The sink
    // first runs while frames are being stepped, when the assignment below is complete.
    HttpCall call;
    size_t calls = 0;
    call = http.Download(server.Url("/big"), [&](std::span<const uint8_t>) {
        if (++calls == 1) call.Cancel();
        // Returning true means that only the Cancel can end the transfer. Most of the 4 MiB is
        // still to come at that point, so a second sink call would show that bytes are delivered
        // after a cancel.
        return true;
    });
    auto reply = Finish(call);
    EXPECT_TRUE(reply.cancelled);
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(http.ActiveCount(), 0u);
}

TEST_F(HttpTest, ManyConcurrentRequestsAllComplete) {
    // The reply echoes the number captured from the path, so a body handed to the wrong call is
    // noticed below: call 7 must read "reply 7".
    server.Get(R"(/n/(\d+))", [](const httplib::Request& req, httplib::Response& r) {
        r.set_content("reply " + req.matches[1].str(), "text/plain");
    });
    constexpr int kCount = 40;
    std::vector<HttpCall> calls;
    for (int i = 0; i < kCount; ++i) calls.push_back(http.Get(server.Url("/n/" + std::to_string(i))));
    // Counted before any frame is stepped: a request is active from the moment it is started,
    // whether or not it has a connection yet.
    EXPECT_EQ(http.ActiveCount(), static_cast<size_t>(kCount));
    ASSERT_TRUE(StepUntil([&] {
        return std::all_of(calls.begin(), calls.end(), [](const HttpCall& c) { return c.Done(); });
    }, 10.0));
    for (int i = 0; i < kCount; ++i) {
        auto reply = calls[i].Take();
        EXPECT_TRUE(reply.Ok()) << i << ": " << reply.error;
        EXPECT_EQ(reply.Text(), "reply " + std::to_string(i));
    }
    EXPECT_EQ(http.ActiveCount(), 0u);
}

TEST_F(HttpTest, SendCallsBackOnceInsidePoll) {
    server.Get("/a", [](const httplib::Request&, httplib::Response& r) { r.set_content("A", "text/plain"); });
    std::vector<std::string> got;
    // The handle returned by Send is dropped here and the request still runs to its end. A call
    // returned by Get behaves the other way: dropping it cancels the request.
    http.Send(HttpRequest::Get(server.Url("/a")), [&](HttpResponse& r) {
        got.push_back(r.Text());
        // A callback may start the next request.
        http.Send(HttpRequest::Get(server.Url("/a")), [&](HttpResponse& r2) { got.push_back(r2.Text() + "2"); });
    });
    ASSERT_TRUE(StepUntil([&] { return got.size() == 2; }));
    // A few more frames would bring out a callback that runs twice, as the list would then hold
    // more than its two entries.
    fx.Step(0.1, 3);
    EXPECT_EQ(got, (std::vector<std::string>{"A", "A2"}));

    // A refused request is reported the same way, never from inside Send.
    bool refused = false;
    http.Send(HttpRequest::Get(""), [&](HttpResponse& r) { refused = !r.error.empty(); });
    // The caller may not be ready for its callback until Send has returned, so even a refusal
    // known at once waits for the next step.
    EXPECT_FALSE(refused);
    fx.Step(0.1);
    EXPECT_TRUE(refused);
}

TEST_F(HttpTest, BadRequestsAreRefusedWithoutSending) {
    struct Case { const char* name; HttpRequest req; };
    auto injected = HttpRequest::Get(server.Url("/a"));
    // Sent as it stands, the line break would end X-Test and make the rest a header of its own.
    // Values from outside could then add headers to a request.
    injected.headers.Add("X-Test", "a\r\nX-Injected: 1");
    auto badName = HttpRequest::Get(server.Url("/a"));
    // A header name is a token and may not contain a space.
    badName.headers.Add("Bad Name", "1");
    auto method = HttpRequest::Get(server.Url("/a"));
    method.method = "DELETE";
    // libcurl can read file URLs, so without a check of the scheme a URL could name a local file.
    auto fileUrl = HttpRequest::Get("file:///etc/hostname");
    auto empty = HttpRequest::Get("");
    std::vector<Case> cases;
    cases.push_back({"header injection", injected});
    cases.push_back({"bad header name", badName});
    cases.push_back({"method", method});
    cases.push_back({"file scheme", fileUrl});
    cases.push_back({"empty url", empty});
    for (auto& c : cases) {
        // Refusal does not make Start fail: it still returns a call, which ends with an error
        // text. Callers need only one path for refused and failed requests.
        auto call = http.Start(c.req);
        auto reply = Finish(call);
        EXPECT_FALSE(reply.Ok()) << c.name;
        EXPECT_FALSE(reply.error.empty()) << c.name;
        EXPECT_TRUE(reply.body.empty()) << c.name;
    }
    // The first three requests aim at this server, so a count of 0 shows that they were stopped
    // before anything was sent.
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(HttpTest, MaxBodyBytesBoundsAnInMemoryReply) {
    server.Get("/big", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(std::string(100000, 'x'), "application/octet-stream");
    });
    auto req = HttpRequest::Get(server.Url("/big"));
    // The server offers 100000 bytes against a limit of 1000. The request must fail instead of
    // returning a shortened body as a success, and what was gathered may not exceed the limit.
    req.maxBodyBytes = 1000;
    auto call = http.Start(req);
    auto reply = Finish(call);
    EXPECT_FALSE(reply.Ok());
    EXPECT_LE(reply.body.size(), 1000u);
    EXPECT_NE(reply.error.find("larger than"), std::string::npos) << reply.error;
}

// Uses no shared fixture, because the engine has to end in the middle of the test while the
// server, declared first, lives on.
TEST(HttpClientLifetime, EngineEndingWithRequestsInFlight) {
    velto_test::TestHttpServer server;
    server.Stalling("/stall");
    // Lives outside the inner scope so that it is still held after the engine and its client are
    // gone.
    HttpCall outlives;
    HttpResponse reply;
    bool done = false;
    bool called = false;
    {
        velto_test::EngineFixture fx;
        fx.engine.tasks().Start(FetchInto(server.Url("/stall"), &reply, &done));
        outlives = Http().Get(server.Url("/stall"));
        Http().Send(HttpRequest::Get(server.Url("/stall")), [&](HttpResponse&) { called = true; });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Three requests are under way: one awaited by a task, one held as a call and one with a
        // callback. The loop gives up after 5 s, and the count check below then fails instead of
        // the test hanging.
        while (server.RequestCount() < 3 && std::chrono::steady_clock::now() < end) {
            Http().WaitForActivity(5);
            fx.Step(1.0 / 60);
        }
        EXPECT_EQ(server.RequestCount(), 3u);
    }
    // The engine took its client along: everything reads as cancelled.
    EXPECT_FALSE(done);
    EXPECT_FALSE(called);
    // The held call is marked done and cancelled, so its owner does not wait for ever. The task
    // and the callback are dropped without being run, since what they would use may end with the
    // engine.
    EXPECT_TRUE(outlives.Done());
    EXPECT_TRUE(outlives.Response().cancelled);
    // Cancelling again must be allowed here: the call is already done and its client no longer
    // exists.
    outlives.Cancel();

    // A new engine gets a new client.
    velto_test::EngineFixture fx2;
    // The three requests of the old engine must not be counted in the new client.
    EXPECT_EQ(Http().ActiveCount(), 0u);
}

TEST_F(HttpTest, ThrowingHandlerFailsTheRequestOnly) {
    server.Get("/a", [](const httplib::Request&, httplib::Response& r) { r.set_content("A", "text/plain"); });
    auto call = http.Download(server.Url("/a"), [](std::span<const uint8_t>) -> bool {
        // The sink is run from a transfer driven by libcurl, and a C++ exception must not pass
        // through C code. It is caught and its text put behind "handler failed: " as the error of
        // this request.
        throw std::runtime_error("disk full");
    });
    auto reply = Finish(call);
    EXPECT_FALSE(reply.Ok());
    EXPECT_EQ(reply.error, "handler failed: disk full");
    // A second request on the same client shows that the exception left it usable.
    auto next = http.Get(server.Url("/a"));
    EXPECT_TRUE(Finish(next).Ok());
}

// A redirect the request's check refuses ends the request before the
// redirected request is sent; one it allows is followed.
TEST_F(HttpTest, ARefusedRedirectIsNeverSent) {
    server.Get("/old", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/new"); });
    server.Get("/new", [](const httplib::Request&, httplib::Response& r) { r.set_content("fresh", "text/plain"); });
    std::string asked;
    auto req = HttpRequest::Get(server.Url("/old"));
    // Gets the target and a string for the reason. When it returns false, that string becomes the
    // reply's error word for word and the refused flag is set.
    req.redirectCheck = [&](const std::string& url, std::string* why) {
        asked = url;
        *why = "redirect refused: not to " + url;
        return false;
    };
    auto call = http.Start(std::move(req));
    auto reply = Finish(call);
    EXPECT_FALSE(reply.Ok());
    EXPECT_TRUE(reply.refused);
    EXPECT_EQ(asked, server.Url("/new"));  // the target made absolute
    EXPECT_EQ(reply.error, "redirect refused: not to " + server.Url("/new"));
    // An ASSERT, because the next line reads the first entry and needs it to exist.
    ASSERT_EQ(server.RequestCount(), 1u);  // /new never asked for
    EXPECT_EQ(server.Requests()[0].path, "/old");

    auto allowed = HttpRequest::Get(server.Url("/old"));
    // Leaves the reason untouched, as it matters only for a refusal; the request then goes on to
    // /new as it would without a check.
    allowed.redirectCheck = [](const std::string&, std::string*) { return true; };
    auto call2 = http.Start(std::move(allowed));
    auto reply2 = Finish(call2);
    EXPECT_TRUE(reply2.Ok());
    EXPECT_FALSE(reply2.refused);
    EXPECT_EQ(reply2.Text(), "fresh");
}
