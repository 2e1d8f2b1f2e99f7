/*
 * Runs app::App on a tiny zip package built in a temporary folder and checks what a run leaves
 * behind: the frame count, the data folder, snapshots, log lines and, for bad options, the error
 * text. The fixture prepares a set of options that works as it stands, and each test changes the
 * fields it is about before it constructs the App. Most tests go from start to end through Run;
 * the scripted snapshot test calls Start, steps frames on a manual clock and then calls Finish.
 */
#include "app/App.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/files/PackageZip.h"
#include "engine/files/Storage.h"

namespace {

using velto_test::TempDir;

struct AppTest : ::testing::Test {
    TempDir dir;
    app::RunOptions options;
    AppTest() {
        TempDir::Write(dir / "src/hello.txt", "hi");
        std::string err;
        // EXPECT rather than ASSERT, because the fatal macros return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(engine::WritePackageZip(dir / "src", dir / "app.zip", "assets/", &err)) << err;
        options.package = (dir / "app.zip").string();
        options.data = (dir / "data").string();
        options.frames = 3;
    }
};

TEST_F(AppTest, RunsTheBoundAndWritesTheSnapshot) {
    options.snapshot = (dir / "out/shot.png").string();
    std::string err;
    {
        // The inner block destroys the App before its output files are checked.
        app::App a(options);
        ASSERT_TRUE(a.Run(err)) << err;
        EXPECT_EQ(a.engine().time().frameCount, 3u);
        EXPECT_EQ(engine::Storage::PackagePath(), std::filesystem::absolute(options.package).string());
    }
    EXPECT_TRUE(std::filesystem::is_directory(options.data));
    SDL_Surface* shot = IMG_Load(options.snapshot.c_str());
    ASSERT_NE(shot, nullptr) << IMG_GetError();
    EXPECT_EQ(shot->w, 1136);
    EXPECT_EQ(shot->h, 640);
    SDL_FreeSurface(shot);
}

TEST_F(AppTest, InputScriptCanEndTheRun) {
    // Both events are due at time 0, so the quit acts in the first frame: the count is 1, far
    // under the limit of 1000.
    TempDir::Write(dir / "in.txt", "t=0 tap 5 5\nt=0 quit\n");
    options.input = (dir / "in.txt").string();
    options.frames = 1000;
    std::string err;
    app::App a(options);
    ASSERT_TRUE(a.Run(err)) << err;
    EXPECT_EQ(a.engine().time().frameCount, 1u);
}

TEST_F(AppTest, ScriptedSnapshotsLandInTheSnapshotFolderOnTheirLogLine) {
    TempDir::Write(dir / "in.txt", "t=0 wait 5 frame-probe\nt=0.05 snapshot probe\nt=0.1 quit\n");
    options.input = (dir / "in.txt").string();
    options.snapshotDir = (dir / "shots").string();
    options.frames = 600;
    options.liveCounts = 0.05;
    options.yes = true;  // no server here: the start-up's network dialogs are answered
    engine::ScopedLogCapture log(true);
    std::string err;
    app::App a(options, std::make_shared<engine::ManualClock>());
    ASSERT_TRUE(a.Start(err)) << err;
    // Ten frames come to about 0.167 s, past both the 0.05 s snapshot and the 0.1 s quit, so the
    // missing picture shows that the wait holds back the lines after it.
    for (int i = 0; i < 10; ++i) a.engine().StepFrame(1.0 / 60);
    EXPECT_FALSE(std::filesystem::exists(dir / "shots/probe.png"));
    engine::LogInfo("frame-probe");
    // Once the log line has released the wait, twenty more frames (about 0.33 s) leave room for
    // the snapshot and the quit.
    for (int i = 0; i < 20 && !a.engine().quitRequested(); ++i) a.engine().StepFrame(1.0 / 60);
    EXPECT_TRUE(a.engine().quitRequested());
    a.Finish(err);  // with no server the start-up itself fails; beside the point here
    EXPECT_TRUE(log.Contains("snapshot probe written to "));
    SDL_Surface* shot = IMG_Load((dir / "shots/probe.png").string().c_str());
    ASSERT_NE(shot, nullptr) << IMG_GetError();
    SDL_FreeSurface(shot);
    // The live counts line, every 0.05 s and once more at the end.
    EXPECT_TRUE(log.Contains("live counts at 0 s: objects="));
    EXPECT_TRUE(log.Contains(" textures="));
}

TEST_F(AppTest, FailuresSayWhy) {
    struct Case { std::function<void(app::RunOptions&)> change; const char* want; };
    TempDir::Write(dir / "notzip.zip", "plain text");
    TempDir::Write(dir / "afile", "x");
    // Serves two cases: as an input script it lifts a finger that was never put down, and as a
    // trust key it is not PEM.
    TempDir::Write(dir / "bad.txt", "t=1 up\n");
    TempDir::Write(dir / "shot.txt", "t=0 snapshot one\n");
    TempDir::Write(dir / "wait.txt", "t=0 wait 0.05 never logged\nt=0 snapshot late\n");
    const Case cases[] = {
        {[&](auto& o) { o.package = (dir / "missing.zip").string(); }, "package not found"},
        {[&](auto& o) { o.package = (dir / "notzip.zip").string(); }, "bad package"},
        {[&](auto& o) { o.data = (dir / "afile").string(); }, "not a folder"},
        {[&](auto& o) { o.input = (dir / "bad.txt").string(); }, "line 1: finger 0 is not down"},
        {[&](auto& o) { o.input = (dir / "none.txt").string(); }, "cannot read"},
        {[&](auto& o) { o.snapshot = (dir / "afile/x.png").string(); }, "snapshot"},
        {[&](auto& o) { o.trustKey = (dir / "none.pem").string(); }, "trust key"},
        {[&](auto& o) { o.trustKey = (dir / "bad.txt").string(); }, "not a PEM public key"},
        {[&](auto& o) { o.input = (dir / "shot.txt").string(); }, "takes snapshots: give --snapshot-dir DIR"},
        {[&](auto& o) { o.snapshotDir = (dir / "afile").string(); }, "cannot make the snapshot folder"},
        {[&](auto& o) {
             // The script also takes a snapshot, so the folder is given too; without it the error
             // would be the missing --snapshot-dir, not the expired wait.
             o.input = (dir / "wait.txt").string();
             o.snapshotDir = (dir / "shots").string();
             o.frames = 30;
         },
         "line 1: no log line with \"never logged\" within 0.05"},
    };
    for (auto& c : cases) {
        // Each case breaks a fresh copy of the working options, so no change carries over to the
        // next one.
        app::RunOptions o = options;
        c.change(o);
        std::string err;
        app::App a(o);
        EXPECT_FALSE(a.Run(err)) << c.want;
        EXPECT_NE(err.find(c.want), std::string::npos) << err;
    }
}

}  // namespace
