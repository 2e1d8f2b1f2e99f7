/*
 * Checks when DownManager completes a start at once, when it goes to the test HTTP server and when
 * it refuses the name. Starts come in two forms, InitDown with a host callback and initLuaDown
 * with a LuaTarget, here filled with C++ functions that write into a Heard. For a file that is
 * there, and for a refused name, the callback runs inside the call; a download needs frames
 * stepped before it reports.
 */
#include "host/update/DownManager.h"

#include <gtest/gtest.h>

#include "ContentFiles.h"
#include "engine/files/TestStorage.h"
#include "engine/http/HttpTestFixture.h"
#include "host/update/DownlaodFile.h"

using namespace velto_test;

namespace {

struct Heard {
    std::vector<std::string> events;
    // The functions hold this Heard by its address, so it must outlive any start that can still
    // call them. Progress is only counted per name and stays out of events, which keeps the event
    // lists exact.
    std::shared_ptr<DownManager::LuaTarget> Target(const std::string& name) {
        auto t = std::make_shared<DownManager::LuaTarget>();
        t->functionName = name;
        t->function = [this, name] { events.push_back(name + ":done"); };
        t->processCallFun = [this, name](const std::string&) { progress[name]++; };
        t->failCallFun = [this, name](const std::string&) { events.push_back(name + ":failed"); };
        return t;
    }
    std::map<std::string, int> progress;
};

class DownManagerTest : public HttpTest {
protected:
    TestStorage storage;
    DownManager* dm = DownManager::Create();
    // This body runs before storage and the HTTP fixture are torn down, so the manager is stopped
    // while both still exist.
    ~DownManagerTest() override { dm->Terminate(); }
    std::string Url() const { return server.Base() + "/files"; }
};

}  // namespace

TEST_F(DownManagerTest, PackagedVideosAndPresentFilesCompleteAtOnce) {
    TempDir::Write(storage.DataFile("videos/here.bytes"), "already");
    Heard h;
    // Outside the loop: the manager keeps the last callback, and the Lua
    // starts below call it again.
    bool host = false;
    for (std::string name : {"videos/100601.bytes", "videos/here.bytes"}) {
        host = false;
        dm->InitDown(Url(), "", name, nullptr, [&] { host = true; }, false);
        EXPECT_TRUE(host) << name;
    }
    dm->onDownComplete = nullptr;  // kept by InitDown; `host` is gone
    for (std::string name : {"videos/100601.bytes", "videos/here.bytes"}) dm->initLuaDown(Url(), "", name, h.Target(name));
    EXPECT_EQ(h.events, (std::vector<std::string>{"videos/100601.bytes:done", "videos/here.bytes:done"}));
    EXPECT_EQ(server.RequestCount(), 0u);
}

// An empty folder takes the file name's directory part; the file lands
// there under the data folder, fetched with a cache breaker.
TEST_F(DownManagerTest, DownloadsUnderTheFileNamesFolder) {
    const std::string body = SampleContent(50000);
    server.Get("/files/videos/200101.bytes", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content(body, "application/octet-stream");
    });
    Heard h;
    dm->initLuaDown(Url(), "", "videos/200101.bytes", h.Target("a"));
    ASSERT_TRUE(StepUntil([&] { return !h.events.empty(); }));
    EXPECT_EQ(h.events, std::vector<std::string>{"a:done"});
    EXPECT_GT(h.progress["a"], 0);
    EXPECT_EQ(TempDir::Read(storage.DataFile("videos/200101.bytes")), body);
    const auto seen = server.Requests().at(0);
    EXPECT_EQ(seen.path, "/files/videos/200101.bytes");
    EXPECT_EQ(seen.Header("Range"), "bytes=0-");
}

TEST_F(DownManagerTest, NamesThatLeaveTheDataFolderAreRefused) {
    Heard h;
    // Folder and name are each tried. The name a/../../x.bytes begins with a plain folder, then
    // its second .. climbs out of /ok, and the last name uses a backslash as the separator.
    for (auto [folder, name] : std::vector<std::pair<std::string, std::string>>{
             {"/../outside", "x.bytes"}, {"", "../x.bytes"}, {"/ok", "a/../../x.bytes"}, {"/ok", "..\\x.bytes"}}) {
        h.events.clear();
        dm->initLuaDown(Url(), folder, name, h.Target("t"));
        EXPECT_EQ(h.events, std::vector<std::string>{"t:failed"}) << folder << " " << name;
    }
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(storage.dir().path() / "x.bytes"));
}

// A second start for the same file joins the first transfer; each start
// hears only its own completion, once.
TEST_F(DownManagerTest, EachStartHearsItsOwnCompletionOnce) {
    const std::string body = SampleContent(80000);
    server.Get("/files/f.bytes", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content(body, "application/octet-stream");
    });
    Heard h;
    dm->initLuaDown(Url(), "/", "f.bytes", h.Target("first"));
    // No frame is stepped between the two starts, so the first transfer is still open when the
    // second asks for the same file.
    dm->initLuaDown(Url(), "/", "f.bytes", h.Target("second"));
    ASSERT_TRUE(StepUntil([&] { return h.events.size() >= 2; }));
    // Five more frames give a repeated completion the chance to show up as a third event.
    fx.Step(0.02, 5);
    // Which of the two hears first is left open.
    std::sort(h.events.begin(), h.events.end());
    EXPECT_EQ(h.events, (std::vector<std::string>{"first:done", "second:done"}));
    EXPECT_EQ(server.RequestCount(), 1u);
}
