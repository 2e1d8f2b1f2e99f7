/*
 * Drives a GameManager from Lua: the first-run check, file copies that run as frame tasks, the
 * shared server list, the whitelist and the server clock. The fixture publishes the component as
 * the global g_GameManager, and the tests alternate between script calls and the C++ pointer to
 * show that both work on the same object.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/script/glue/GlueFixture.h"
#include "host/core/GameManager.h"

using velto_test::TempDir;

namespace {
// A bare GameManager (without the managers its OnInit would make).
struct GameManagerLuaTest : velto_test::GlueFixture {
    GameManagerLuaTest() {
        manager = world.CreateObject("GameManager")->AddComponent<GameManager>();
        state.SetGlobal("g_GameManager", manager);
    }
    GameManager* manager = nullptr;
};
}  // namespace

TEST_F(GameManagerLuaTest, FirstRunAndFields) {
    Run("g_GameManager:CheckAppFirstRun()");
    EXPECT_TRUE(Eval<bool>("g_GameManager:IsAppFirstRun()"));
    // The file holds just a placeholder word: its presence in the data folder is what ends the
    // first run.
    TempDir::Write(storage.DataFile("velto.bytes"), "manifest");
    Run("g_GameManager:CheckAppFirstRun()");
    EXPECT_FALSE(Eval<bool>("g_GameManager:IsAppFirstRun()"));

    Run("g_GameManager.ErrorDownload = true");
    EXPECT_TRUE(manager->ErrorDownload);
    EXPECT_FALSE(Eval<bool>("g_GameManager.WriteError"));
    // Instance finds the component although the fixture added it with AddComponent and did not
    // call Create().
    EXPECT_TRUE(Eval<bool>("GameManager.Instance == g_GameManager"));
}

TEST_F(GameManagerLuaTest, ACopyRunsAsAFrameTaskOnTheManager) {
    const std::string src = (storage.dir() / "list.json").string();
    TempDir::Write(src, "{}");
    state.SetGlobal("src", src);
    Run("task = g_GameManager:CopyFileFromWWWToWritable(src, 'serverlist/serverlist.json')");
    // The call returns before the copy is done; the task needs stepped frames to finish, and two
    // are enough for this small local file.
    EXPECT_TRUE(Eval<bool>("task.Running"));
    Step(0.02);
    Step(0.02);
    EXPECT_FALSE(Eval<bool>("task.Running"));
    EXPECT_FALSE(manager->ErrorDownload);
    EXPECT_EQ(TempDir::Read(storage.DataFile("serverlist/serverlist.json")), "{}");

    // The task ends with the manager's object.
    Run("task = g_GameManager:CopyFileFromWWWToWritable(src, 'again.json')");
    // No frame is stepped after the start, so the task is still pending when its owner goes and
    // has to stop at once.
    world.DestroyImmediate(manager->gameObject());
    EXPECT_FALSE(Eval<bool>("task.Running"));
    EXPECT_NE(RunError("g_GameManager:IsAppFirstRun()").find("destroyed"), std::string::npos);
}

TEST_F(GameManagerLuaTest, ServerListClockAndWhiteList) {
    EXPECT_EQ(Eval<std::string>("g_GameManager:GetServerNoticeTips()"), "");
    EXPECT_FALSE(Eval<bool>("g_GameManager:CheckWhiteList('ann')"));  // no list yet
    manager->SetServerList(GameManager::ParseServerList(
        R"({"chineseNoticetips": "notice", "servers": [{"ServerId": 3, "ServerName": "one"}],
            "whitelist": {"Ips": [], "AccountNames": ["ann"]}})"));
    EXPECT_EQ(Eval<std::string>("g_GameManager:GetServerNoticeTips()"), "notice");
    // Lua arrays start at 1, so servers[1] is element 0 of the C++ vector.
    EXPECT_EQ(Eval<int>("g_GameManager.ServerList.servers[1].ServerId"), 3);
    EXPECT_TRUE(Eval<bool>("g_GameManager:CheckWhiteList('ann')"));
    // With Ips empty there is no address to match, so the account name alone decides and no
    // network lookup is made.
    EXPECT_FALSE(Eval<bool>("g_GameManager:CheckWhiteList('bob')"));

    // The list is shared: a script's change is the host's; a script may set a new one.
    Run("g_GameManager.ServerList.chineseNoticetips = 'changed'");
    EXPECT_EQ(manager->GetServerNoticeTips(), "changed");
    Run("local list = GameManager.ServerInfo.New() list.whitelist = GameManager.WhilteList.New() "
        "list.whitelist.AccountNames = {'cid'} g_GameManager.ServerList = list");
    EXPECT_TRUE(manager->CheckWhiteList("cid"));
    Run("g_GameManager.ServerList = nil");
    EXPECT_EQ(manager->ServerList(), nullptr);

    EXPECT_EQ(Eval<uint32_t>("g_GameManager.SystemTime"), 0u);
    Run("g_GameManager:SaveSysTimeInfo(1000)");
    Step(0.5, 5);
    // Five steps of 0.5 make 2.5 seconds, and the half rounds up to 3, so 1000 becomes 1003.
    EXPECT_EQ(Eval<uint32_t>("g_GameManager.SystemTime"), 1003u);
}
