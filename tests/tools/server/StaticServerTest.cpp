#include "tools/server/StaticServer.h"

#include <httplib.h>
#include <gtest/gtest.h>

#include "TempDir.h"

namespace {

using velto_test::TempDir;

struct StaticServerTest : ::testing::Test {
    TempDir dir;
    std::filesystem::path root = dir / "root";
    std::unique_ptr<tools::StaticServer> server;
    std::string big;

    StaticServerTest() {
        TempDir::Write(root / "a/ten.bin", "0123456789");
        TempDir::Write(root / "empty.txt", "");
        TempDir::Write(dir / "secret.txt", "secret");
        big.resize(1 << 20);
        for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 7919) >> 3);
        TempDir::Write(root / "big.bin", big);
        server = std::make_unique<tools::StaticServer>(root);
        std::string err;
        EXPECT_TRUE(server->Start(0, &err)) << err;
    }
    httplib::Client Client() {
        httplib::Client c("127.0.0.1", server->port());
        c.set_connection_timeout(5);
        c.set_read_timeout(5);
        return c;
    }
    httplib::Result Get(const std::string& path, httplib::Headers h = {}) { return Client().Get(path, h); }
    std::string Etag() { return Get("/a/ten.bin")->get_header_value("ETag"); }
};

TEST_F(StaticServerTest, ServesFilesWithValidators) {
    EXPECT_EQ(server->url(), "http://127.0.0.1:" + std::to_string(server->port()) + "/");
    auto r = Get("/a/ten.bin?ver=123");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "0123456789");
    EXPECT_EQ(r->get_header_value("Accept-Ranges"), "bytes");
    EXPECT_EQ(r->get_header_value("ETag").front(), '"');
    EXPECT_NE(r->get_header_value("Last-Modified").find(" GMT"), std::string::npos);

    auto b = Get("/big.bin");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->body == big);
    auto e = Get("/empty.txt");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->status, 200);
    EXPECT_EQ(e->body, "");
}

TEST_F(StaticServerTest, AnswersRanges) {
    struct Case { const char* range; int status; const char* body; const char* contentRange; };
    const Case cases[] = {
        {"bytes=2-4", 206, "234", "bytes 2-4/10"},
        {"bytes=5-", 206, "56789", "bytes 5-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=-30", 206, "0123456789", "bytes 0-9/10"},
        {"bytes=8-100", 206, "89", "bytes 8-9/10"},
        {"bytes=9-9", 206, "9", "bytes 9-9/10"},
        {"bytes=10-", 416, "", "bytes */10"},
        {"bytes=10-20", 416, "", "bytes */10"},
        {"bytes=-0", 416, "", nullptr},
        {"bytes=4-2", 416, "", nullptr},
        {"bytes=abc", 416, "", nullptr},
        {"bytes=0-1,3-4", 200, "0123456789", ""},  // several ranges: all of it
        {"Bytes=2-4", 206, "234", "bytes 2-4/10"},  // unit names ignore case
        {"items=0-4", 200, "0123456789", ""},      // a unit we do not know: ignored
        {"pages=1", 200, "0123456789", ""},
        {"none", 200, "0123456789", ""},
    };
    for (const auto& c : cases) {
        auto r = Get("/a/ten.bin", {{"Range", c.range}});
        ASSERT_TRUE(r) << c.range;
        EXPECT_EQ(r->status, c.status) << c.range;
        EXPECT_EQ(r->body, c.body) << c.range;
        if (c.contentRange) {
            EXPECT_EQ(r->get_header_value("Content-Range"), c.contentRange) << c.range;
        }
    }
    auto r = Get("/empty.txt", {{"Range", "bytes=0-"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 416);

    // A range deep in a file larger than one read chunk.
    r = Get("/big.bin", {{"Range", "bytes=100000-"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 206);
    EXPECT_TRUE(r->body == big.substr(100000));
}

TEST_F(StaticServerTest, IfRangeAndIfNoneMatch) {
    const std::string etag = Etag();
    const std::string lastModified = Get("/a/ten.bin")->get_header_value("Last-Modified");
    auto r = Get("/a/ten.bin", {{"Range", "bytes=5-"}, {"If-Range", etag}});
    EXPECT_EQ(r->status, 206);
    r = Get("/a/ten.bin", {{"Range", "bytes=5-"}, {"If-Range", lastModified}});
    EXPECT_EQ(r->status, 206);
    r = Get("/a/ten.bin", {{"Range", "bytes=5-"}, {"If-Range", "\"other\""}});
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "0123456789");
    r = Get("/a/ten.bin", {{"If-None-Match", "\"x\", " + etag}});
    EXPECT_EQ(r->status, 304);
    EXPECT_EQ(r->body, "");

    // A replaced file gets a new ETag, so a resume against the old one restarts.
    std::filesystem::last_write_time(root / "a/ten.bin",
                                     std::filesystem::last_write_time(root / "a/ten.bin") - std::chrono::hours(1));
    TempDir::Write(root / "a/ten.bin", "ABCDEFGHIJ");
    r = Get("/a/ten.bin", {{"Range", "bytes=5-"}, {"If-Range", etag}});
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "ABCDEFGHIJ");
}

TEST_F(StaticServerTest, HeadHasNoBody) {
    auto c = Client();
    auto r = c.Head("/a/ten.bin");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Length"), "10");
    EXPECT_EQ(r->body, "");
    r = c.Head("/a/ten.bin", {{"Range", "bytes=2-4"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 206);
    EXPECT_EQ(r->get_header_value("Content-Length"), "3");
    EXPECT_EQ(r->get_header_value("Content-Range"), "bytes 2-4/10");
    r = c.Head("/a/ten.bin", {{"Range", "items=2-4"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Length"), "10");
}

TEST_F(StaticServerTest, RejectsPathsOutsideTheRoot) {
    const std::pair<const char*, int> cases[] = {
        {"/../secret.txt", 400}, {"/a/../../secret.txt", 400}, {"/%2e%2e/secret.txt", 400},
        {"/a//ten.bin", 400},    {"/a\\ten.bin", 400},         {"/a/", 400},
        {"/a", 404},             {"/", 404},                   {"/missing.bin", 404},
    };
    for (auto& [path, status] : cases) {
        auto r = Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, status) << path;
        EXPECT_EQ(r->body.find("secret"), std::string::npos) << path;
    }
    auto r = Client().Post("/a/ten.bin", "x", "text/plain");
    ASSERT_TRUE(r);
    EXPECT_NE(r->status, 200);
}

TEST_F(StaticServerTest, StartErrorsAndStop) {
    std::string err;
    tools::StaticServer busy(root);
    EXPECT_FALSE(busy.Start(server->port(), &err));
    EXPECT_NE(err.find("cannot listen"), std::string::npos) << err;
    tools::StaticServer noRoot(dir / "nope");
    EXPECT_FALSE(noRoot.Start(0, &err));
    EXPECT_NE(err.find("not a folder"), std::string::npos) << err;

    auto c = Client();  // holds a keep-alive connection open
    c.set_keep_alive(true);
    ASSERT_TRUE(c.Get("/a/ten.bin"));
    const int port = server->port();
    server->Stop();
    EXPECT_FALSE(server->running());
    EXPECT_FALSE(server->Start(0, &err));
    httplib::Client after("127.0.0.1", port);
    after.set_connection_timeout(1);
    EXPECT_FALSE(after.Get("/a/ten.bin"));
}

TEST_F(StaticServerTest, StopRightAfterStartReturns) {
    // Stop may come before the serving thread has begun to listen.
    for (int i = 0; i < 200; ++i) {
        tools::StaticServer s(root);
        ASSERT_TRUE(s.Start());
        EXPECT_TRUE(s.running());
        s.Stop();
        ASSERT_FALSE(s.running()) << "round " << i;
    }
}

}  // namespace
