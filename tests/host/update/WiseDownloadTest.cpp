/*
 * Runs downloads against a local HTTP server and checks how each one ends: with its bytes in
 * memory, with content unpacked and installed on disk, or as an error. A test registers its
 * routes, creates a WiseDownload, which starts without a further call, and waits through Ends
 * before it reads any result. Options choose the variant: a memory cap, a pool, a consumer that
 * receives the content, or stall limits. In most tests the server is declared first and so
 * outlives the downloads that talk to it.
 */
#include "host/update/WiseDownload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "ContentFiles.h"
#include "TempDir.h"
#include "host/update/ContentUnpacker.h"
#include "host/update/DownloadPool.h"
#include "support/TestHttpServer.h"

using namespace velto_test;
using VeltoEngine::ContentUnpacker;

namespace {

// A reply that announces `announced` bytes and closes after `sent`.
void ShortReply(httplib::Response& res, std::string body, size_t announced) {
    // The content provider runs after the handler has returned, so the lambda shares ownership of
    // the body instead of referring to a local.
    auto data = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(announced, "application/octet-stream",
                             [data](size_t offset, size_t, httplib::DataSink& sink) {
                                 // The first call sends the whole body. As fewer bytes than
                                 // announced have gone out, httplib calls again with the offset at
                                 // the end, and false closes the connection: with "0123456789" and
                                 // 5000, the client gets 10 bytes and then a close.
                                 if (offset >= data->size()) return false;  // drop the connection
                                 sink.write(data->data() + offset, data->size() - offset);
                                 return true;
                             });
}

// Waits for the download's end; the test fails, naming the URL, when it
// does not come within `limit`.
::testing::AssertionResult Ends(const WiseDownload& d, std::chrono::seconds limit = std::chrono::seconds(30)) {
    if (d.WaitFor(limit)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << d.url << " did not end within " << limit.count() << " s";
}

}  // namespace

TEST(WiseDownloadTest, KeepsTheBodyInMemoryWithOneRequest) {
    TestHttpServer server;
    const std::string body = SampleContent(300000);
    server.Get("/f", [&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/octet-stream"); });
    WiseDownload d(server.Url("/f"));
    ASSERT_TRUE(Ends(d));
    EXPECT_TRUE(d.IsDone());
    EXPECT_FALSE(d.IsError()) << d.Error();
    EXPECT_EQ(ToString(d.bytes()), body);
    EXPECT_EQ(d.DownloadByte(), int64_t(body.size()));
    // One GET per download, no separate length probe.
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST(WiseDownloadTest, FailuresEndAsErrorsWithNoBytes) {
    TestHttpServer server;
    server.Get("/short", [](const httplib::Request&, httplib::Response& res) { ShortReply(res, "0123456789", 5000); });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
    server.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("oops", "text/plain");
    });
    server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(4096, 'x'), "application/octet-stream");
    });
    struct Case {
        std::string path;
        uint64_t maxBytes;
        std::string error;
        long status;
    };
    // The status is the server's own and survives the failure: a reply that is cut short, or that
    // goes over the cap with 4096 bytes against 1000, is an error and still reports 200.
    for (const Case& c : {Case{"/short", 0, "", 200}, Case{"/missing", 0, "HTTP 404", 404},
                          Case{"/broken", 0, "HTTP 500", 500}, Case{"/big", 1000, "memory cap", 200}}) {
        WiseDownload::Options options;
        options.maxBytes = c.maxBytes;
        WiseDownload d(server.Url(c.path), options);
        ASSERT_TRUE(Ends(d));
        EXPECT_TRUE(d.IsError()) << c.path;
        EXPECT_TRUE(d.bytes().empty()) << c.path;
        EXPECT_NE(d.Error().find(c.error), std::string::npos) << c.path << ": " << d.Error();
        EXPECT_EQ(d.Status(), c.status) << c.path;
    }
}

TEST(WiseDownloadTest, AnEmptyReplyIsDoneWithoutData) {
    TestHttpServer server;
    server.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
    WiseDownload d(server.Url("/empty"));
    ASSERT_TRUE(Ends(d));
    // Empty bytes alone do not mean failure; only IsError tells this case from the failed ones
    // above.
    EXPECT_FALSE(d.IsError());
    EXPECT_TRUE(d.bytes().empty());
}

TEST(WiseDownloadTest, DestroyingAStalledDownloadReturnsPromptly) {
    TestHttpServer server;
    // Stall also returns when the server is being stopped, so the end of the test does not have to
    // sit out the 20 s.
    server.Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        server.Stall(std::chrono::seconds(20));
        res.set_content("late", "text/plain");
    });
    auto d = std::make_unique<WiseDownload>(server.Url("/stall"));
    // Without this wait the download could be destroyed before it connects, and the test would not
    // cover a transfer in progress.
    ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(10))) << "the download never reached the server";
    // The server holds its answer for 20 s: a return well before that is the cancel's.
    auto destroyed = std::async(std::launch::async, [&] { d.reset(); });
    // The future of std::async waits in its destructor for the task to finish, so even after a
    // failed check d is gone before the server is torn down.
    EXPECT_EQ(destroyed.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "destroying a download the server stalls did not return within 5 s";
}

TEST(WiseDownloadTest, APoolRunsEveryDownloadAndCancelsWhatIsLeft) {
    TestHttpServer server;
    // The captured number goes into the body, so a mix-up between downloads would show in the
    // bytes.
    server.Get(R"(/n/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("file " + req.matches[1].str(), "text/plain");
    });
    {
        VeltoEngine::DownloadPool pool(2);
        // Declared after the pool, so the downloads are destroyed before the pool they run in.
        std::vector<std::unique_ptr<WiseDownload>> all;
        for (int i = 0; i < 6; ++i) {
            WiseDownload::Options options;
            options.pool = &pool;
            all.push_back(std::make_unique<WiseDownload>(server.Url("/n/" + std::to_string(i)), options));
        }
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(Ends(*all[i]));
            EXPECT_EQ(ToString(all[i]->bytes()), "file " + std::to_string(i));
        }
    }
    // Downloads queued in a paused pool end as cancelled when it goes.
    auto pool = std::make_unique<VeltoEngine::DownloadPool>(1);
    // Paused before the download is created, so it stays queued and cannot finish ahead of the
    // reset below.
    pool->SetPaused(true);
    WiseDownload::Options options;
    options.pool = pool.get();
    WiseDownload queued(server.Url("/n/1"), options);
    // The checks follow without a wait: the pool's destructor must have ended the queued download
    // by the time it returns. The download then outlives its pool.
    pool.reset();
    EXPECT_TRUE(queued.IsDone());
    EXPECT_TRUE(queued.IsError());
}

// The content path: unpack on the worker, check against the entry, install
// by rename. Anything wrong leaves the old target whole and no staging file.
TEST(WiseDownloadTest, UnpacksChecksAndInstallsContent) {
    TestHttpServer server;
    TempDir dir;
    const std::string raw = SampleContent(700000, 7);
    const std::string packed = Lzma(raw);
    std::string corrupt = packed;
    // Flips one bit in the middle and keeps the length, so the damage shows only on unpacking or
    // in the check against the entry.
    corrupt[packed.size() / 2] ^= 0x20;
    // A well-formed archive of the wrong content: it unpacks without trouble, so only the check
    // against the entry can refuse it.
    const std::string other = Lzma(SampleContent(700000, 8));
    server.Get(R"(/(\w+))", [&](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1].str();
        // A name not listed here, such as "plain", gets the raw bytes, which are not LZMA at all.
        const std::string& body = name == "good" ? packed : name == "corrupt" ? corrupt : name == "other" ? other
                                                                                     : name == "cut" ? packed : raw;
        // Announces the full packed size but sends only half, so the connection closes in the
        // middle of the archive.
        if (name == "cut") return ShortReply(res, body.substr(0, body.size() / 2), body.size());
        res.set_content(body, "application/octet-stream");
    });

    struct Case {
        std::string path;
        bool ok;
    };
    for (const Case& c : {Case{"good", true}, Case{"corrupt", false}, Case{"other", false}, Case{"plain", false},
                          Case{"cut", false}}) {
        const auto target = dir / ("out/" + c.path + ".xab");
        // An existing file at the target lets the failing cases show that it was left alone.
        TempDir::Write(target, "old content");
        // Shared by the download and the test, which still needs it afterwards to ask about
        // storage errors and to install.
        auto unpacker = std::make_shared<ContentUnpacker>(target, EntryFor(raw));
        WiseDownload::Options options;
        options.consumer = unpacker;
        WiseDownload d(server.Url("/" + c.path), options);
        ASSERT_TRUE(Ends(d));
        EXPECT_EQ(d.IsError(), !c.ok) << c.path << ": " << d.Error();
        // Bad content is the server's or the network's fault and must not be reported as a storage
        // error.
        EXPECT_FALSE(unpacker->StorageError()) << c.path;
        if (c.ok) {
            std::string error;
            // Finishing the download does not replace the target; that takes this separate call,
            // made only after the download ended without error.
            EXPECT_TRUE(unpacker->Install(error)) << error;
            EXPECT_EQ(TempDir::Read(target), raw);
        } else {
            EXPECT_EQ(TempDir::Read(target), "old content") << c.path;
        }
        // Holds for both outcomes: the rename uses up the staging file on success, and a failed
        // download must have removed it while its objects are still alive.
        EXPECT_FALSE(std::filesystem::exists(ContentUnpacker::StagingPathFor(target))) << c.path;
    }
}

TEST(WiseDownloadTest, AFolderThatCannotBeWrittenIsAStorageError) {
    TestHttpServer server;
    TempDir dir;
    const std::string raw = SampleContent(1000);
    const std::string packed = Lzma(raw);
    server.Get("/f", [&](const httplib::Request&, httplib::Response& res) { res.set_content(packed, "application/octet-stream"); });
    // No folder can be created below a regular file, whoever runs the test; a folder with its
    // write permission removed would not stop root.
    TempDir::Write(dir / "blocked", "a file where a folder should be");
    auto unpacker = std::make_shared<ContentUnpacker>(dir / "blocked/f.xab", EntryFor(raw));
    WiseDownload::Options options;
    options.consumer = unpacker;
    WiseDownload d(server.Url("/f"), options);
    ASSERT_TRUE(Ends(d));
    EXPECT_TRUE(d.IsError());
    EXPECT_TRUE(unpacker->StorageError()) << d.Error();
}

// A server that answers and then sends nothing: the stall limit ends the
// download (libcurl measures speed over a few seconds, so data sent before
// the stall would only delay it).
TEST(WiseDownloadTest, AStalledTransferTimesOut) {
    TestHttpServer server;
    server.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(1000, "application/octet-stream", [&](size_t, size_t, httplib::DataSink&) {
            server.Stall(std::chrono::seconds(20));
            return false;
        });
    });
    WiseDownload::Options options;
    // Together the two limits say that a transfer slower than 1 byte per second for 1 second is
    // given up.
    options.limits.lowSpeedBytesPerSecond = 1;
    options.limits.lowSpeedSeconds = 1;
    WiseDownload d(server.Url("/slow"), options);
    // The server stalls for 20 s: an end well before that is the stall limit's.
    ASSERT_TRUE(Ends(d, std::chrono::seconds(10)));
    EXPECT_TRUE(d.IsError());
    EXPECT_NE(d.Error().find("timed out"), std::string::npos) << d.Error();
}
