#include "host/core/GameManager.h"

#include <gtest/gtest.h>

#include "BootFixture.h"
#include "engine/files/Files.h"
#include "engine/http/FakeHttpTransport.h"
#include "engine/http/Http.h"
#include "host/base/Messenger.h"
#include "host/script/ScriptCallLog.h"
#include "host/platform/SdkManager.h"
#include "host/update/DownloadService.h"
#include "host/scenes/SceneBase.h"
#include "host/scenes/ScenesManager.h"
#include "support/TestHttpServer.h"

using velto_test::TempDir;
using VeltoEngine::ConstTable;

namespace {

const char* const kServerList = R"({
  "noticetips": "notice", "chineseNoticetips": "公告", "englishNoticetips": "Notice",
  "servers": [{"ServerId": 7, "ServerName": "s7", "ServerChineseName": "七", "ServerEnglishName": "Seven",
               "HttpConnectIP": "https://game.example/7"}],
  "whitelist": {"Ips": ["10.0.0.7"], "AccountNames": ["tester"]}
})";

// The manager's requests go to the in-process fake: what is tested here is
// what it does with the replies, not the network.
struct GameManagerTest : ::testing::Test, velto_test::BootFixture {
    GameManagerTest() : BootFixture(velto_test::Assets{{"velto.bytes", "packaged"}, {"Data/a.txt", "packaged a"}}) {
        ConstTable::serverUrls = fake.Base() + "/res/";
        fake.Get("/res/serverlist/serverlist.json", [this](const engine::HttpRequest&, engine::FakeHttpTransport::Reply& r) {
            r.Set(serverList, "application/json");
        });
        gm = GameManager::Create();
    }
    std::string serverList = kServerList;
    engine::FakeHttpTransport& fake =
        engine::HttpClient::UseTransport(engine, std::make_unique<engine::FakeHttpTransport>());
    ~GameManagerTest() override {
        if (auto* m = GameManager::Instance()) m->Terminate();
        GameManager::SetIpLookup({});
    }
    bool Run(engine::Task task, double seconds = 10.0) {
        auto handle = engine.tasks().Start(std::move(task));
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (handle.Running()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::Http().WaitForActivity(1);
            Step(0.02);
        }
        return true;
    }
    GameManager* gm = nullptr;
};

}  // namespace

TEST_F(GameManagerTest, TheServerListIsReadFieldByField) {
    EXPECT_EQ(gm->GetServerNoticeTips(), "");
    ASSERT_TRUE(Run(gm->DownloadServerList()));
    EXPECT_FALSE(gm->ErrorDownload);
    EXPECT_EQ(TempDir::Read(storage.DataFile("serverlist/serverlist.json")), kServerList);
    ASSERT_TRUE(gm->ServerList());
    EXPECT_EQ(gm->GetServerNoticeTips(), "公告");
    ASSERT_TRUE(gm->ServerList()->servers);
    ASSERT_EQ(gm->ServerList()->servers->size(), 1u);
    const auto& s = gm->ServerList()->servers->at(0);
    EXPECT_EQ(s.ServerId, 7);
    EXPECT_EQ(s.ServerEnglishName, "Seven");
    EXPECT_EQ(s.HttpConnectIP, "https://game.example/7");
    EXPECT_EQ(gm->ServerList()->whitelist->AccountNames, std::vector<std::string>{"tester"});
}

// A list that does not read is logged and leaves the last good one.
TEST_F(GameManagerTest, ABadServerListKeepsThePreviousOne) {
    ASSERT_TRUE(Run(gm->DownloadServerList()));
    const auto good = gm->ServerList();
    for (const std::string bad : {"not json", "[1,2]", R"({"servers": "none"})", R"({"whitelist": {"Ips": [1]}})",
                                  R"({"servers": [{"ServerId": "seven"}]})"}) {
        serverList = bad;
        ASSERT_TRUE(Run(gm->DownloadServerList()));
        EXPECT_EQ(gm->ServerList(), good) << bad;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Parse ServerListText error")) << bad;
    }
    serverList = "";
    ASSERT_TRUE(Run(gm->DownloadServerList()));
    EXPECT_TRUE(gm->ErrorDownload);  // no data
    EXPECT_EQ(gm->ServerList(), good);
}

TEST_F(GameManagerTest, CopiesMakeTheirFoldersAndRefuseUnsafeNames) {
    const std::string package = Initialize::StreamingAssetsPath();
    ASSERT_TRUE(Run(gm->CopyFileFromWWWToWritable(package + "Data/a.txt", "one/two/a.txt")));
    EXPECT_FALSE(gm->ErrorDownload);
    EXPECT_EQ(TempDir::Read(storage.DataFile("one/two/a.txt")), "packaged a");
    ASSERT_TRUE(Run(gm->CopyFileFromWWWToWritable(package + "Data/a.txt", "bare.txt")));
    EXPECT_EQ(TempDir::Read(storage.DataFile("bare.txt")), "packaged a");
    ASSERT_TRUE(Run(gm->CopyFileFromWWWToWritable(package + "Data/a.txt", "../escaped.txt")));
    EXPECT_TRUE(gm->ErrorDownload);
    EXPECT_TRUE(gm->WriteError);
    EXPECT_FALSE(std::filesystem::exists(storage.dir().path() / "escaped.txt"));
    ASSERT_TRUE(Run(gm->CopyFileFromWWWToWritable(package + "missing.txt", "m.txt")));
    EXPECT_TRUE(gm->ErrorDownload);
    EXPECT_FALSE(gm->WriteError);
    ASSERT_TRUE(Run(gm->CopyFileFromWWWToWritable(fake.Url("/res/serverlist/serverlist.json"), "web.json")));
    EXPECT_FALSE(gm->ErrorDownload);
    EXPECT_EQ(TempDir::Read(storage.DataFile("web.json")), kServerList);
}

TEST_F(GameManagerTest, TheFirstRunIsADataFolderWithoutAManifest) {
    gm->CheckAppFirstRun();
    EXPECT_TRUE(gm->IsAppFirstRun());
    TempDir::Write(storage.DataFile("velto.bytes"), "x");
    gm->CheckAppFirstRun();
    EXPECT_FALSE(gm->IsAppFirstRun());
}

// The address lookup: asked only when the list names addresses, its reply
// trimmed, the echo service asked a bounded number of times after an
// empty answer.
TEST_F(GameManagerTest, TheWhiteListLooksTheAddressUpOnlyWhenItMustAndWithinBounds) {
    // The lookup blocks on the network itself: a real server answers it.
    std::string lookupReply = " 10.0.0.7\r\n";
    velto_test::TestHttpServer server;
    server.Get("/lookup", [&](const httplib::Request&, httplib::Response& r) { r.set_content(lookupReply, "text/plain"); });
    server.Get("/echo", [](const httplib::Request&, httplib::Response& r) { r.set_content("", "text/plain"); });
    GameManager::SetIpLookup({server.Url("/lookup"), server.Url("/echo"), 2.0, 2});
    auto lookups = [&] {
        size_t n = 0;
        for (const auto& r : server.Requests()) n += r.path == "/lookup" || r.path == "/echo";
        return n;
    };

    EXPECT_FALSE(gm->CheckWhiteList("tester"));  // no list yet
    ASSERT_TRUE(Run(gm->DownloadServerList()));
    EXPECT_TRUE(gm->CheckWhiteList("nobody"));  // by address
    EXPECT_EQ(lookups(), 1u);

    lookupReply = "";
    EXPECT_FALSE(gm->CheckWhiteList("nobody"));
    EXPECT_EQ(lookups(), 1u + 1u + 2u);  // the lookup, then two echo attempts
    EXPECT_TRUE(gm->CheckWhiteList("tester"));
    EXPECT_FALSE(gm->CheckWhiteList(""));

    const size_t before = lookups();
    auto list = std::make_shared<GameManager::ServerInfo>(*gm->ServerList());
    list->whitelist = std::make_shared<GameManager::WhilteList>();
    list->whitelist->AccountNames = {"tester"};
    gm->SetServerList(list);
    EXPECT_TRUE(gm->CheckWhiteList("tester"));
    EXPECT_EQ(lookups(), before);  // no addresses: no lookup
}

TEST_F(GameManagerTest, TheServerClockRoundsElapsedSeconds) {
    EXPECT_EQ(gm->SystemTime(), 0u);
    gm->SaveSysTimeInfo(1000);
    Step(2.4);
    EXPECT_EQ(gm->SystemTime(), 1002u);
    Step(0.1);
    EXPECT_EQ(gm->SystemTime(), 1003u);
}

TEST_F(GameManagerTest, WithAFixedFrameStepTheServerClockCountsFramesNotTheWallClock) {
    engine.SetFrameStep(0.5);
    gm->SaveSysTimeInfo(1000);
    for (int i = 0; i < 4; ++i) engine.Frame();  // the clock itself stands still
    EXPECT_EQ(gm->SystemTime(), 1002u);
}

TEST_F(GameManagerTest, FocusLossSavesTheRestoreTimeAndTellsLua) {
    velto_test::ScriptCallLog scripts{"OnApplicationFocus"};
    SdkManager::currentTime = 424242;
    engine.SetFocus(false);
    Step(0.02);
    engine.SetFocus(true);
    Step(0.02);
    EXPECT_EQ(scripts.Calls(), (std::vector<std::string>{"OnApplicationFocus(false)", "OnApplicationFocus(true)"}));
    EXPECT_EQ(SystemSettings::Instance()->GetText("ResotreTime"), "424242");
    EXPECT_NE(TempDir::Read(storage.DataFile(ConstTable::LocalConfigName)).find("424242"), std::string::npos);
}

// At quit the scripts are being torn down (or never started): the restore
// time is saved without calling them, and nothing reaches them after.
TEST_F(GameManagerTest, QuitSavesTheRestoreTimeWithoutCallingScripts) {
    // What reaches the scripts is printed into the log, which outlives them.
    LuaHost::Instance()->GetState()->DoString(
        "function OnApplicationFocus() print('script reached') end OnSettingChange = OnApplicationFocus");
    SdkManager::currentTime = 777000;
    engine.Shutdown();
    EXPECT_EQ(GameManager::Instance(), nullptr);
    EXPECT_EQ(LuaHost::Instance(), nullptr);
    EXPECT_NE(TempDir::Read(storage.DataFile(ConstTable::LocalConfigName)).find("777000"), std::string::npos);
    LuaHost::CallByName("OnApplicationFocus", {false});  // a late event: no state, logged
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "OnApplicationFocus: no Lua state"));
    EXPECT_FALSE(log.Contains("script reached"));
}

// A restart asked for from running code happens at the end of the frame;
// every manager is made anew, and restarts leave nothing behind.
TEST_F(GameManagerTest, ReInitRestartsAtTheEndOfTheFrameAndLeavesNothingBehind) {
    ScenesManager::RegisterEngineScenes(world);  // as `velto run` boots
    auto restart = []() -> engine::Task {
        GameManager::Instance()->ReInit();
        // Still this frame: the caller's world is whole.
        EXPECT_NE(DownloadService::Instance(), nullptr);
        co_return;
    };
    size_t objects = 0;
    for (int i = 0; i < 3; ++i) {
        DownloadService::Instance()->updateSize = 12345;  // marks the old one
        engine.tasks().Start(restart());
        Step(0.02, 3);
        ASSERT_NE(DownloadService::Instance(), nullptr);
        EXPECT_EQ(DownloadService::Instance()->updateSize, 0u);
        EXPECT_TRUE(log.Contains("--------------finish reInt2-----------------"));
        EXPECT_LE(VeltoEngine::Messenger::ListenerCount("LoadingCallBack"), 1u);
        if (i == 0) objects = world.ObjectCount();
        else EXPECT_EQ(world.ObjectCount(), objects);
    }
}

// ErrorMessage listens to the engine's log: one error gives exactly its two
// lines, below the error level, so it never hears itself; after the
// teardown it is gone.
TEST_F(GameManagerTest, AnEngineErrorGivesExactlyTheTwoErrorMessageLines) {
    log.Clear();
    engine::LogError("boom");
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "boom");
    EXPECT_EQ(lines[1].level, engine::LogLevel::Warning);
    EXPECT_EQ(lines[1].text, "condition: boom");
    EXPECT_EQ(lines[2].level, engine::LogLevel::Warning);
    EXPECT_EQ(lines[2].text, "stackTrace: ");
    engine::LogWarning("only a warning");
    EXPECT_EQ(log.Lines().size(), 4u);

    gm->Terminate();
    log.Clear();
    engine::LogError("after");
    EXPECT_EQ(log.Lines().size(), 1u);
}

// The teardown leaves no cached scene object behind.
TEST_F(GameManagerTest, TeardownClearsTheSceneCache) {
    auto* kept = world.CreateObject("Kept");
    SceneBase::DontDestroyOnLoad(kept);
    ASSERT_EQ(SceneBase::CachedSceneCount(), 1u);
    gm->Terminate();
    EXPECT_EQ(SceneBase::CachedSceneCount(), 0u);
}
