/*
 * Runs transfers from a local HTTP server into a temporary folder and checks the files and events
 * they leave. A test starts one through the DownlaodFile registry, hangs listeners on the handler
 * it returns and steps frames until a completion or failure arrives. Bytes collect in a part file,
 * with the server's validator in a second file beside it, and appear under the save name only on
 * success. A part that is already there decides the Range of the next request, and tests plant one
 * to reach the resume, restart and 416 paths.
 */
#include "host/update/DownlaodFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ContentFiles.h"
#include "FileFaults.h"
#include "TempDir.h"
#include "engine/core/GameObject.h"
#include "engine/http/HttpTestFixture.h"

using namespace velto_test;

namespace {

// What one download told its listeners.
struct Events {
    std::vector<int64_t> totals;
    std::vector<float> progress;
    std::vector<std::string> completed;
    std::vector<std::string> failed;
    // Finals are counted rather than flagged, so a start that reports twice is caught.
    size_t Final() const { return completed.size() + failed.size(); }
};

// The callbacks are hung on after StartDownload has returned, so an event told inside that call
// would be missed. They refer to e, which therefore has to live as long as the handler can still
// report. A null sink ends only this helper, not the test that called it.
void Listen(_DownloadHandler* sink, Events& e) {
    ASSERT_NE(sink, nullptr);
    sink->RegisteReceiveTotalLengthBack([&e](int64_t n) { e.totals.push_back(n); });
    sink->RegisteProgressBack([&e](float p) { e.progress.push_back(p); });
    sink->RegisteCompleteBack([&e](const std::string& path) { e.completed.push_back(path); });
    sink->RegisteFailBack([&e](const std::string& why) { e.failed.push_back(why); });
}

// A resource whose validator the test controls: honours Range (206) when
// If-Range still matches, answers the whole file otherwise.
struct Resource {
    std::string body;
    std::string etag = "\"v1\"";
    size_t dropAfter = 0;  // >0: the first full reply stops after this many bytes
    void Serve(const httplib::Request& req, httplib::Response& res) {
        res.set_header("ETag", etag);
        const std::string ifRange = req.get_header_value("If-Range");
        // A Range without If-Range is honoured, which is the case of a part that has no validator
        // beside it.
        if (req.has_header("Range") && !ifRange.empty() && ifRange != etag)
            return TestHttpServer::SendIgnoringRange(res, body);
        // A fresh download sends bytes=0-, so that counts as a request from the start, just like
        // no Range at all.
        const bool fromStart = !req.has_header("Range") || req.get_header_value("Range") == "bytes=0-";
        if (dropAfter && fromStart) {
            const size_t cut = dropAfter;
            // Cleared before the reply goes out, so the drop happens once and the retry is served
            // in full.
            dropAfter = 0;
            // The provider runs after Serve has returned, so it shares ownership of the cut data.
            auto data = std::make_shared<std::string>(body.substr(0, cut));
            // The reply announces the full length but holds only the cut part. With 200000 of
            // 500000 bytes sent, the next call comes at offset 200000 and returns false, and
            // httplib ends the connection short of the announced length.
            res.set_content_provider(body.size(), "application/octet-stream",
                                     [data](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset >= data->size()) return false;
                                         sink.write(data->data() + offset, data->size() - offset);
                                         return true;
                                     });
            return;
        }
        // httplib itself cuts this body to the requested range and answers 206.
        res.set_content(body, "application/octet-stream");
    }
};

class DownlaodFileTest : public HttpTest {
protected:
    TempDir dir;
    std::string Save(const std::string& name) const { return (dir / name).string(); }
    bool Settle(const Events& e) {
        return StepUntil([&] { return e.Final() > 0; });
    }
};

}  // namespace

TEST_F(DownlaodFileTest, ADownloadLandsUnderItsNameWithOneFinalEvent) {
    Resource r{SampleContent(600000)};
    server.Get("/f", [&](const httplib::Request& q, httplib::Response& s) { r.Serve(q, s); });
    Events e;
    Listen(DownlaodFile::Instance()->StartDownload(server.Url("/f"), Save("videos/f.bytes")), e);
    ASSERT_TRUE(Settle(e));
    // Frames past the final event, so that a second one would be caught and the registry can drop
    // the finished request.
    fx.Step(0.02, 3);
    ASSERT_EQ(e.completed, std::vector<std::string>{Save("videos/f.bytes")});
    EXPECT_TRUE(e.failed.empty());
    EXPECT_EQ(e.totals, std::vector<int64_t>{int64_t(r.body.size())});
    ASSERT_FALSE(e.progress.empty());
    EXPECT_FLOAT_EQ(e.progress.back(), 1.0f);
    EXPECT_EQ(TempDir::Read(Save("videos/f.bytes")), r.body);
    EXPECT_FALSE(std::filesystem::exists(_DownloadHandler::TempPathFor(Save("videos/f.bytes"))));
    EXPECT_FALSE(std::filesystem::exists(_DownloadHandler::ValidatorPathFor(Save("videos/f.bytes"))));
    EXPECT_EQ(server.Requests()[0].Header("Range"), "bytes=0-");
    EXPECT_TRUE(DownlaodFile::Instance()->listRequest.empty());  // swept
}

TEST_F(DownlaodFileTest, APartialFileResumesFromItsLength) {
    Resource r{SampleContent(6000)};
    server.Get("/f", [&](const httplib::Request& q, httplib::Response& s) { r.Serve(q, s); });
    TempDir::Write(_DownloadHandler::TempPathFor(Save("f")), r.body.substr(0, 1000));
    Events e;
    Listen(DownlaodFile::Instance()->StartDownload(server.Url("/f"), Save("f")), e);
    ASSERT_TRUE(Settle(e));
    EXPECT_EQ(server.Requests()[0].Header("Range"), "bytes=1000-");
    // The total is that of the whole file, the 1000 bytes on disk plus the 5000 still to come.
    EXPECT_EQ(e.totals, std::vector<int64_t>{6000});
    EXPECT_EQ(TempDir::Read(Save("f")), r.body);
}

// The server goes away mid-file, or the disk fills up: one failure event,
// the part that went in stays with the server's validator beside it, and
// the next start continues from there.
TEST_F(DownlaodFileTest, AnInterruptedDownloadResumesWithIfRange) {
    for (const bool diskFills : {false, true}) {
        SCOPED_TRACE(diskFills ? "the disk fills up" : "the server goes away");
        const std::string save = Save(diskFills ? "full" : "dropped");
        // With the disk case dropAfter is 0 and the server sends everything, so that failure can
        // only come from writing.
        Resource r{SampleContent(500000), "\"v1\"", diskFills ? 0u : 200000u};
        // Each round has its own path because the handler refers to the Resource of this round,
        // which is gone in the next.
        server.Get("/" + std::string(diskFills ? "full" : "dropped"),
                   [&](const httplib::Request& q, httplib::Response& s) { r.Serve(q, s); });
        const std::string url = server.Url(diskFills ? "/full" : "/dropped");
        Events first;
        {
            std::optional<FullDisk> disk;
            // The full disk lasts only to the end of this block, so the second start can write
            // again.
            if (diskFills) disk.emplace(200000);
            Listen(DownlaodFile::Instance()->StartDownload(url, save), first);
            ASSERT_TRUE(Settle(first));
        }
        ASSERT_EQ(first.failed.size(), 1u);
        if (diskFills) {
            EXPECT_NE(first.failed[0].find("No space left"), std::string::npos) << first.failed[0];
        }
        EXPECT_TRUE(first.completed.empty());
        EXPECT_FALSE(std::filesystem::exists(save));
        const auto part = TempDir::Read(_DownloadHandler::TempPathFor(save));
        ASSERT_GT(part.size(), 0u);
        // How much of the body reached the disk is left open; it must only be a non-empty,
        // unaltered beginning. The Range expected below is built from its length, so a part of
        // 150000 bytes has to ask for bytes=150000-.
        EXPECT_EQ(part, r.body.substr(0, part.size()));

        // A frame between the starts lets the registry let go of the failed transfer, so the next
        // start is a new one and does not join it.
        fx.Step(0.02);
        Events second;
        Listen(DownlaodFile::Instance()->StartDownload(url, save), second);
        ASSERT_TRUE(Settle(second));
        ASSERT_EQ(second.completed.size(), 1u) << (second.failed.empty() ? "" : second.failed[0]);
        const auto resumed = server.Requests().back();
        EXPECT_EQ(resumed.Header("Range"), "bytes=" + std::to_string(part.size()) + "-");
        EXPECT_EQ(resumed.Header("If-Range"), "\"v1\"");
        EXPECT_EQ(TempDir::Read(save), r.body);
        fx.Step(0.02);
    }
}

// A partial file the server can no longer continue: a changed file (its
// validator no longer matches), or a server that ignores Range. Both send
// the whole file, which replaces the part instead of being appended to it.
TEST_F(DownlaodFileTest, AWholeReplyToARangeStartsTheFileOver) {
    for (bool changed : {true, false}) {
        // Both rounds plant the validator v1. In the changed round Serve compares it with v2 and
        // sends the whole file; in the other the server never looks at the headers.
        auto r = std::make_shared<Resource>(Resource{SampleContent(50000, changed ? 2 : 3), "\"v2\""});
        const std::string path = changed ? "/changed" : "/ignored";
        server.Get(path, [r, changed](const httplib::Request& q, httplib::Response& s) {
            if (changed) return r->Serve(q, s);
            TestHttpServer::SendIgnoringRange(s, r->body);
        });
        const std::string save = Save(changed ? "changed" : "ignored");
        // SampleContent uses only the letters a to p, so a single X left in the result would show
        // that the reply was appended to the old part.
        TempDir::Write(_DownloadHandler::TempPathFor(save), std::string(1000, 'X'));
        TempDir::Write(_DownloadHandler::ValidatorPathFor(save), "\"v1\"");
        Events e;
        Listen(DownlaodFile::Instance()->StartDownload(server.Url(path), save), e);
        ASSERT_TRUE(Settle(e));
        ASSERT_EQ(e.completed.size(), 1u) << changed;
        EXPECT_EQ(TempDir::Read(save), r->body) << changed;
        fx.Step(0.02);
    }
}

TEST_F(DownlaodFileTest, AnErrorStatusFailsAndSavesNothing) {
    for (int status : {404, 500}) {
        const std::string name = "e" + std::to_string(status);
        server.Get("/" + name, [status](const httplib::Request&, httplib::Response& s) {
            s.status = status;
            s.set_content("<html>error page</html>", "text/html");
        });
        const std::string save = Save(name);
        Events e;
        Listen(DownlaodFile::Instance()->StartDownload(server.Url("/" + name), save), e);
        ASSERT_TRUE(Settle(e));
        ASSERT_EQ(e.failed.size(), 1u);
        EXPECT_NE(e.failed[0].find(std::to_string(status)), std::string::npos) << e.failed[0];
        EXPECT_TRUE(e.completed.empty());
        EXPECT_FALSE(std::filesystem::exists(save));
        // An error page kept here would be taken by the next start for the first bytes of the
        // file.
        EXPECT_EQ(TempDir::Read(_DownloadHandler::TempPathFor(save)), "");
        fx.Step(0.02);
    }
}

// 416: the part is already the whole file (promoted), or it cannot be a
// part of this file (dropped, and the file fetched again from the start).
TEST_F(DownlaodFileTest, A416PromotesAWholePartAndRestartsAnyOther) {
    const std::string body = SampleContent(3000);
    server.Get("/f", [&](const httplib::Request& q, httplib::Response& s) {
        // Only a request that continues a part gets the 416. The restart, with bytes=0- or no
        // Range, falls through to the full body.
        if (q.has_header("Range") && q.get_header_value("Range") != "bytes=0-") {
            s.status = 416;
            s.set_header("Content-Range", "bytes */" + std::to_string(body.size()));
            return;
        }
        s.set_content(body, "application/octet-stream");
    });
    struct Case {
        std::string name;
        std::string part;
        size_t requests;
    };
    // The whole part asks from 3000, and the 416 names a total of 3000, so it is complete after
    // one request. The longer part asks from 3004, which cannot fit a file of 3000, so it is
    // dropped and a second request fetches the body.
    for (const Case& c : {Case{"whole", body, 1}, Case{"longer", body + "tail", 2}}) {
        // The server counts across both cases, so each one is measured from its own starting
        // count.
        const size_t before = server.RequestCount();
        TempDir::Write(_DownloadHandler::TempPathFor(Save(c.name)), c.part);
        Events e;
        Listen(DownlaodFile::Instance()->StartDownload(server.Url("/f"), Save(c.name)), e);
        ASSERT_TRUE(Settle(e));
        ASSERT_EQ(e.completed.size(), 1u) << c.name << ": " << (e.failed.empty() ? "" : e.failed[0]);
        EXPECT_EQ(TempDir::Read(Save(c.name)), body) << c.name;
        EXPECT_EQ(server.RequestCount() - before, c.requests) << c.name;
        fx.Step(0.02);
    }
}

TEST_F(DownlaodFileTest, TwoStartsForOneFileShareOneTransfer) {
    Resource r{SampleContent(200000)};
    server.Get("/f", [&](const httplib::Request& q, httplib::Response& s) { r.Serve(q, s); });
    Events a, b;
    Listen(DownlaodFile::Instance()->StartDownload(server.Url("/f"), Save("f")), a);
    // The flag tells the two starts apart: false after the one that opened the transfer, true
    // after the one that joined it. No frame runs in between, so the first cannot have finished
    // yet.
    EXPECT_FALSE(DownlaodFile::isDowning);
    Listen(DownlaodFile::Instance()->StartDownload(server.Url("/f"), Save("f")), b);
    EXPECT_TRUE(DownlaodFile::isDowning);
    ASSERT_TRUE(StepUntil([&] { return a.Final() && b.Final(); }));
    EXPECT_EQ(a.completed.size(), 1u);
    EXPECT_EQ(b.completed.size(), 1u);
    EXPECT_EQ(server.RequestCount(), 1u);
}

// The registry's object goes with its scene: its transfers end (once, as
// failures) and a new registry starts the same file afresh.
TEST_F(DownlaodFileTest, DestroyingTheRegistryEndsItsTransfers) {
    // Shared with the handler: the stalled first request still runs on the
    // server's thread after the test body has returned.
    struct Shared {
        // Written by the test and read on the server's threads, hence atomic.
        std::atomic<bool> release{false};
        std::string body = SampleContent(100000);
    };
    auto shared = std::make_shared<Shared>();
    std::atomic<bool>& release = shared->release;
    const std::string& body = shared->body;
    server.Get("/f", [shared, this](const httplib::Request&, httplib::Response& s) {
        // Holds the first request without a reply, so the transfer cannot complete before the
        // registry is destroyed.
        if (!shared->release) server.Stall(std::chrono::seconds(10));
        s.set_content(shared->body, "application/octet-stream");
    });
    Events first;
    DownlaodFile* registry = DownlaodFile::Instance();
    Listen(registry->StartDownload(server.Url("/f"), Save("f")), first);
    // The request has to reach the server first; otherwise the destruction would not meet a
    // transfer that is under way.
    ASSERT_TRUE(StepUntil([&] { return server.RequestCount() > 0; }));
    fx.world.Destroy(registry->gameObject());
    fx.Step(0.02);
    EXPECT_EQ(first.failed.size(), 1u);
    EXPECT_TRUE(first.completed.empty());

    // Set before the second start, so that its request skips the stall and is answered directly.
    release = true;
    Events second;
    DownlaodFile* fresh = DownlaodFile::Instance();
    EXPECT_NE(fresh, registry);
    Listen(fresh->StartDownload(server.Url("/f"), Save("f")), second);
    // The limit is set above the 10 seconds of the stall, as the first request may still be held
    // on the server meanwhile.
    ASSERT_TRUE(StepUntil([&] { return second.Final() > 0; }, 15.0));
    EXPECT_EQ(second.completed.size(), 1u);
    // Still one event: the fresh transfer of the same file told the old listeners nothing more.
    EXPECT_EQ(first.Final(), 1u);
    EXPECT_EQ(TempDir::Read(Save("f")), body);
}
