/*
 * Checks what scripts can do with the game manager: test for a first run, read and write its error
 * flags, and start a file copy that runs over several frames. The manager is put on a plain object
 * and handed to Lua as g_GameManager.
 */
#include <gtest/gtest.h>

#include <string>

#include "GlueFixture.h"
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
    // The first check found no such file in the data folder and reported a first run; with the
    // file there, a repeated check reports false.
    TempDir::Write(storage.DataFile("velto.bytes"), "manifest");
    Run("g_GameManager:CheckAppFirstRun()");
    EXPECT_FALSE(Eval<bool>("g_GameManager:IsAppFirstRun()"));

    Run("g_GameManager.ErrorDownload = true");
    EXPECT_TRUE(manager->ErrorDownload);
    EXPECT_FALSE(Eval<bool>("g_GameManager.WriteError"));
    EXPECT_TRUE(Eval<bool>("GameManager.Instance() == g_GameManager"));
}

TEST_F(GameManagerLuaTest, ACopyRunsAsAFrameTaskOnTheManager) {
    const std::string src = (storage.dir() / "list.json").string();
    TempDir::Write(src, "{}");
    state.SetGlobal("src", src);
    // The source is a full path, while the target is relative to the data folder.
    Run("task = g_GameManager:CopyFileFromWWWToWritable(src, 'serverlist/serverlist.json')");
    EXPECT_TRUE(Eval<bool>("task.Running"));
    Step(0.02);
    Step(0.02);
    EXPECT_FALSE(Eval<bool>("task.Running"));
    EXPECT_FALSE(manager->ErrorDownload);
    EXPECT_EQ(TempDir::Read(storage.DataFile("serverlist/serverlist.json")), "{}");

    // The task ends with the manager's object.
    Run("task = g_GameManager:CopyFileFromWWWToWritable(src, 'again.json')");
    // Destroyed before any frame has run the second copy. Lua still holds g_GameManager, and using
    // it now raises an error.
    world.DestroyImmediate(manager->gameObject());
    EXPECT_FALSE(Eval<bool>("task.Running"));
    EXPECT_NE(RunError("g_GameManager:IsAppFirstRun()").find("destroyed"), std::string::npos);
}
