// `velto dev` on a copy of the demo's content, headless, on a stepped
// engine clock: the cache, the skipped server steps, the main scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <SDL_image.h>

#include "TempDir.h"
#include "app/App.h"
#include "app/DevCache.h"
#include "app/DevSession.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Text.h"
#include "host/resources/ResourceManager.h"
#include "host/script/LuaHost.h"
#include "host/script/lua/State.h"
#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "host/scenes/ScenesManager.h"

namespace fs = std::filesystem;
using velto_test::TempDir;

namespace {

// Gives each test a private copy of the demo content to edit, a cache folder that starts out
// absent, a captured log and a hand-driven clock. The clock goes to each App made here, and the
// tests move engine time on by calling StepFrame.
struct DevTest : ::testing::Test {
    TempDir dir;
    // Members are initialised in the order they are declared, so dir has to stay above src and
    // cache, which are built from it.
    fs::path src = dir / "game";
    // Beside the content and not under it, because DevCache::Open refuses a cache inside the
    // content folder.
    fs::path cache = dir / "cache";
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    engine::ScopedLogCapture log;

    DevTest() { fs::copy(VELTO_SOURCE_DIR "/demo/content", src, fs::copy_options::recursive); }

    // Every call names the same source and cache, so a second App in one test finds what the first
    // one left there. No frame or time limit is set: the tests decide when to stop stepping.
    app::RunOptions Options(bool fresh = false) {
        app::RunOptions o;
        o.dev = app::DevOptions{src.string(), cache.string(), fresh};
        return o;
    }
    // Steps 1/60 s frames until `done`, at most `seconds` of engine time.
    static bool RunUntil(app::App& a, const std::function<bool()>& done, double seconds = 20.0) {
        // The default 20 s allows 1200 frames. The condition is checked before each step, so one
        // that already holds costs no frame, and again after the loop, so one met by the very last
        // frame still counts.
        for (int i = 0; i < int(seconds * 60); ++i) {
            if (done()) return true;
            a.engine().StepFrame(1.0 / 60);
        }
        return done();
    }
    static bool InMainScene() {
        auto* scenes = ScenesManager::Instance();
        // The null check lets RunUntil poll this while there is no scenes manager.
        return scenes && scenes->CurrSceneID() == SceneID::Main;
    }
};

TEST_F(DevTest, RunsTheContentFolderToTheMainSceneWithNoServer) {
    {
        app::App a(Options(), clock);
        std::string err;
        testing::internal::CaptureStdout();  // the start-up's steps
        // Both outcomes are kept and asserted only after the capture has ended: a failed ASSERT
        // returns at once and would leave stdout captured.
        const bool started = a.Start(err);
        const bool reached = started && RunUntil(a, InMainScene);
        const std::string steps = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started) << err;
        ASSERT_TRUE(reached) << steps;
        // Waited for separately, since the script's own line need not come in the same frame that
        // changes the scene ID.
        EXPECT_TRUE(RunUntil(a, [&] { return log.Contains("[demo] scene MainScene loaded"); }));
        EXPECT_NE(steps.find("server list, configuration and version check: skipped"), std::string::npos) << steps;
        EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "Download"));
        EXPECT_TRUE(a.Finish(err)) << err;
    }
    EXPECT_TRUE(fs::is_regular_file(cache / "package/assets/scripts.xab"));
    EXPECT_TRUE(fs::is_regular_file(cache / "package/assets/velto.bytes"));
    EXPECT_TRUE(fs::is_regular_file(cache / "data/velto.bytes")) << "the first run's copy of the manifest";

    // A second run rebuilds nothing and keeps the data folder; --fresh clears it.
    TempDir::Write(cache / "data/kept.txt", "x");
    // Cleared so that the rebuild count found below can only come from the second start.
    log.Clear();
    {
        app::App a(Options(), clock);
        std::string err;
        ASSERT_TRUE(a.Start(err)) << err;
        EXPECT_TRUE(log.Contains("(0 bundles rebuilt)"));
        ASSERT_TRUE(RunUntil(a, InMainScene));
        a.Finish(err);
    }
    EXPECT_TRUE(fs::exists(cache / "data/kept.txt"));
    {
        app::App a(Options(true), clock);
        std::string err;
        ASSERT_TRUE(a.Start(err)) << err;
        // The file is gone by the time Start returns, with no frame stepped yet.
        EXPECT_FALSE(fs::exists(cache / "data/kept.txt"));
        a.Finish(err);
    }
}

TEST_F(DevTest, OnlyTheBundlesWhoseSourcesChangedAreRebuilt) {
    // Works on the cache directly, without an App: Open checks and prepares the folders, then each
    // Update builds what has changed and lists it.
    app::DevCache c;
    std::string err;
    ASSERT_TRUE(app::DevCache::Open(*Options().dev, c, err)) << err;
    std::vector<std::string> rebuilt;
    ASSERT_TRUE(c.Update(&rebuilt, err)) << err;
    EXPECT_GT(rebuilt.size(), 3u);
    // The same vector goes in again, still holding the names from the first call, so finding it
    // empty shows that Update resets the list and does not append to it.
    ASSERT_TRUE(c.Update(&rebuilt, err)) << err;
    EXPECT_TRUE(rebuilt.empty());

    // A new file counts as a change to its folder's bundle: adding Extra.xml under Data/Config
    // rebuilds data/config.xab and nothing else.
    TempDir::Write(src / "Data/Config/Extra.xml", "<x/>");
    ASSERT_TRUE(c.Update(&rebuilt, err)) << err;
    EXPECT_EQ(rebuilt, (std::vector<std::string>{"data/config.xab"}));

    // A template that does not compile writes nothing: the last good
    // bundle stays and the error names the file.
    const auto before = TempDir::Read(c.assets / "uilayout.xab");
    TempDir::Write(src / "2D/Gui/MainPanel.prefab", "{ not json");
    EXPECT_FALSE(c.Update(&rebuilt, err));
    EXPECT_NE(err.find("MainPanel.prefab"), std::string::npos) << err;
    EXPECT_EQ(TempDir::Read(c.assets / "uilayout.xab"), before);
}

TEST_F(DevTest, BadFoldersSayWhy) {
    struct Case {
        std::function<void(app::DevOptions&)> change;
        const char* want;
    };
    // Writing the readme also creates the folder, so this case has a content folder that exists
    // but lacks Main.lua.
    TempDir::Write(dir / "empty/readme.txt", "x");
    const Case cases[] = {
        {[&](auto& o) { o.source = (dir / "none").string(); }, "content folder not found"},
        {[&](auto& o) { o.source = (dir / "empty").string(); }, "no Lua/GameLogic/Main.lua"},
        {[&](auto& o) { o.cache = (src / "cache").string(); }, "inside the content folder"},
    };
    for (auto& c : cases) {
        app::DevOptions o = *Options().dev;
        c.change(o);
        // Inside the loop this name hides the fixture's cache path; the path under test is the one
        // already in o.
        app::DevCache cache;
        std::string err;
        EXPECT_FALSE(app::DevCache::Open(o, cache, err)) << c.want;
        EXPECT_NE(err.find(c.want), std::string::npos) << err;
    }
}

TEST_F(DevTest, AFailingMainShowsTheErrorAndTheFixedScriptStartsTheGame) {
    const std::string main = TempDir::Read(src / "Lua/GameLogic/Main.lua");
    std::string broken = main;
    // The 14 characters replaced are exactly "  Game.Start()", two spaces included. If the demo
    // script no longer holds that text, find gives npos and replace throws, so the test cannot
    // pass on an unbroken script.
    broken.replace(broken.find("  Game.Start()"), 14, "  error('not today')\n");
    TempDir::Write(src / "Lua/GameLogic/Main.lua", broken);
    app::App a(Options(), clock);
    std::string err;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(a.Start(err)) << err;
    const bool reached = RunUntil(a, InMainScene);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(reached) << "the start-up goes on";
    ASSERT_TRUE(a.dev()->overlay().Shown());
    EXPECT_NE(a.dev()->overlay().Text().find("not today"), std::string::npos) << a.dev()->overlay().Text();
    // The line is missing so far, which lets it serve below as the sign that the repaired Main has
    // run.
    EXPECT_FALSE(log.Contains("[demo] Main: content version"));

    // Putting the original text back is the whole repair: the running session picks it up within 2
    // s of engine time and calls Main. This differs from a reload after Main has succeeded, where
    // Main is not called again.
    TempDir::Write(src / "Lua/GameLogic/Main.lua", main);
    ASSERT_TRUE(RunUntil(a, [&] { return log.Contains("[demo] Main: content version"); }, 2.0));
    EXPECT_FALSE(a.dev()->overlay().Shown());
    a.Finish(err);
}

// The live reload and the error screen, on a run that reached the main scene.
struct DevReloadTest : DevTest {
    std::unique_ptr<app::App> a;
    // The App is made here and not in a constructor, because the ASSERT macros can be used in
    // SetUp.
    void SetUp() override {
        a = std::make_unique<app::App>(Options(), clock);
        std::string err;
        testing::internal::CaptureStdout();
        const bool started = a->Start(err);
        // Frames are stepped only if Start succeeded; otherwise reached is simply false.
        const bool reached = started && RunUntil(*a, InMainScene);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started) << err;
        ASSERT_TRUE(reached);
        ASSERT_TRUE(a->dev());
    }
    // Runs even when SetUp failed with a fatal assertion, so it must cope with an App that never
    // got to the main scene.
    void TearDown() override {
        if (!a) return;
        std::string err;
        a->Finish(err);
        a.reset();
    }
    // Waits (engine time) until the session has applied one more batch.
    bool Applied(int before) {
        // The caller has to read applied() before writing its file, so that the batch with that
        // write is the one that raises the count. Two seconds allow 120 frames.
        return RunUntil(*a, [&] { return a->dev()->applied() > before; }, 2.0);
    }
    // Returns at once if an error is already on screen, so a test that expects a second error must
    // first see the earlier one cleared.
    bool ErrorShown() { return RunUntil(*a, [&] { return a->dev()->overlay().Shown(); }, 2.0); }
    // A Lua expression's value as a string ("nil" when none).
    static std::string Eval(const std::string& expr) {
        lua::State* L = LuaHost::Instance()->GetState();
        // The value travels through a global because DoString is used here only to run the chunk.
        // A result of "?" means the global held no string, while a Lua nil arrives as the text
        // "nil".
        L->DoString("__dev_test = tostring(" + expr + ")", "=test");
        return L->GetGlobal<std::string>("__dev_test").value_or("?");
    }
    // Text for failure messages: the captured log without its assetbundlePath lines, cut to the
    // last 6000 bytes, where the newest lines are.
    std::string Dump() {
        std::string out;
        for (auto& line : log.Lines())
            if (line.text.find("assetbundlePath") == std::string::npos) out += line.text + "\n";
        return out.size() > 6000 ? out.substr(out.size() - 6000) : out;
    }
    size_t Count(const std::string& needle) {
        size_t n = 0;
        // Counts lines, not occurrences: a line that holds the text twice adds one.
        for (auto& line : log.Lines()) n += line.text.find(needle) != std::string::npos;
        return n;
    }
    // The colour at a screen pixel (y down) of the snapshot.
    std::array<int, 3> SnapshotPixel(int x, int y) {
        const fs::path shot = dir / "shot.png";
        std::string why;
        EXPECT_TRUE(a->platform().SaveSnapshot(shot, &why)) << why;
        SDL_Surface* s = IMG_Load(shot.c_str());
        // No real colour has negative parts, so a picture that cannot be loaded is told apart from
        // a black pixel.
        if (!s) return {-1, -1, -1};
        // RGBA32 puts the bytes in memory as red, green, blue, alpha on any byte order, so p[0] is
        // red whatever format the file loaded as.
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        // Rows are pitch bytes apart, which may be more than width times 4. For pixel (600, 600)
        // the offset is 600 * pitch + 2400.
        const auto* p = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 4;
        // Copied out before the surface that owns the pixels is freed.
        std::array<int, 3> c{p[0], p[1], p[2]};
        SDL_FreeSurface(rgb);
        SDL_FreeSurface(s);
        return c;
    }
};

TEST_F(DevReloadTest, AChangedModuleRunsAgainWithoutMainAndTellsTheScript) {
    const std::string main = TempDir::Read(src / "Lua/GameLogic/Main.lua");
    int n = a->dev()->applied();
    // The new text defines the very hook that reports it: the reload runs the file first and then
    // calls OnHotReload with the name.
    TempDir::Write(src / "Lua/GameLogic/Main.lua",
                   main + "\nfunction OnHotReload(name) print('[test] reloaded ' .. name) end\n");
    ASSERT_TRUE(Applied(n));
    EXPECT_TRUE(log.Contains("Lua reload: GameLogic/Main.lua"));
    EXPECT_TRUE(log.Contains("[test] reloaded GameLogic/Main.lua")) << Dump();
    EXPECT_EQ(Count("[demo] Main: content version"), 1u) << "Main is not called again";

    // A module: its package.loaded entry is the new one, and the table the
    // other modules kept has its new functions.
    const std::string mini = TempDir::Read(src / "Lua/GameLogic/MiniGames.lua");
    // Goes in before the module's last return, so the additions run as part of its body and belong
    // to the table it returns.
    std::string changed = mini;
    changed.insert(changed.rfind("return MiniGames"),
                   "MiniGames.Marker = 7\nfunction MiniGames.Answer() return 42 end\n");
    // Stands for another module that fetched the table before the reload and still holds on to it.
    LuaHost::Instance()->GetState()->DoString("g_kept = package.loaded['GameLogic.MiniGames']", "=test");
    n = a->dev()->applied();
    TempDir::Write(src / "Lua/GameLogic/MiniGames.lua", changed);
    ASSERT_TRUE(Applied(n));
    // A module is reported by its require name, with dots, while Main is reported by its file
    // path.
    EXPECT_TRUE(log.Contains("[test] reloaded GameLogic.MiniGames")) << Dump();
    // Marker is data and Answer is a function: the new table has both, while the kept table
    // receives only the function.
    EXPECT_EQ(Eval("package.loaded['GameLogic.MiniGames'].Marker"), "7");
    EXPECT_EQ(Eval("g_kept.Answer()"), "42") << "the kept table runs the new functions";
    EXPECT_EQ(Eval("g_kept.Marker"), "nil") << "and keeps its own data";
    EXPECT_FALSE(a->dev()->overlay().Shown()) << a->dev()->overlay().Text();
}

TEST_F(DevReloadTest, ABrokenScriptKeepsTheOldModuleAndShowsTheErrorUntilFixed) {
    const std::string version = TempDir::Read(src / "Lua/GameLogic/Version.lua");
    TempDir::Write(src / "Lua/GameLogic/Version.lua", "return = 2\n");
    ASSERT_TRUE(ErrorShown());
    EXPECT_NE(a->dev()->overlay().Text().find("Version"), std::string::npos) << a->dev()->overlay().Text();
    // "return = 2" is a syntax error, so the chunk never ran and the loaded value is still the 1
    // from before the edit.
    EXPECT_EQ(Eval("package.loaded['GameLogic.Version']"), "1");
    // The panel is drawn over the game: dark red where the game is dark blue.
    a->engine().StepFrame(1.0 / 60);
    // The same pixel is read again after the repair, so the two colours can be compared: more red
    // than blue with the panel, no more red than blue without it.
    const auto px = SnapshotPixel(600, 600);
    EXPECT_GT(px[0], px[2]) << px[0] << "," << px[1] << "," << px[2];
    // The game keeps running under it.
    const uint64_t frames = a->engine().time().frameCount;
    a->engine().StepFrame(1.0 / 60);
    EXPECT_GT(a->engine().time().frameCount, frames);

    const int n = a->dev()->applied();
    TempDir::Write(src / "Lua/GameLogic/Version.lua", "return 3\n");
    ASSERT_TRUE(Applied(n));
    EXPECT_FALSE(a->dev()->overlay().Shown());
    EXPECT_EQ(Eval("package.loaded['GameLogic.Version']"), "3");
    a->engine().StepFrame(1.0 / 60);
    const auto after = SnapshotPixel(600, 600);
    EXPECT_LE(after[0], after[2]) << after[0] << "," << after[1] << "," << after[2];
}

TEST_F(DevReloadTest, AnErrorInACallByNameShowsOnTheErrorScreen) {
    const std::string main = TempDir::Read(src / "Lua/GameLogic/Main.lua");
    int n = a->dev()->applied();
    TempDir::Write(src / "Lua/GameLogic/Main.lua", main + "\nfunction DevTestBoom() error('boom from a call') end\n");
    ASSERT_TRUE(Applied(n));
    LuaHost::CallByName("DevTestBoom");
    // Checked with no frame stepped in between, so the error must reach the screen during the call
    // itself.
    ASSERT_TRUE(a->dev()->overlay().Shown());
    EXPECT_NE(a->dev()->overlay().Title().find("DevTestBoom"), std::string::npos) << a->dev()->overlay().Title();
    EXPECT_NE(a->dev()->overlay().Text().find("boom from a call"), std::string::npos);
    EXPECT_NE(a->dev()->overlay().Text().find("stack traceback"), std::string::npos);
}

TEST_F(DevReloadTest, AChangedTemplateIsRebuiltAndUsedByTheNextInstantiation) {
    auto headerOf = [](engine::GameObject* panel) -> std::string {
        if (!panel) return "(none)";
        std::vector<engine::Text*> texts;
        panel->GetComponentsInChildren<engine::Text>(texts, true);
        // Searches for the part that the old and the new heading share, so the same helper finds
        // either one.
        for (auto* t : texts)
            if (t->text().find("小游戏乐园") != std::string::npos) return t->text();
        return "(no header)";
    };
    ResourceManager* rm = ResourceManager::Instance();
    EXPECT_EQ(headerOf(rm->GetGameObject(nullptr, "2D/Gui/MainPanel", true)), "欢迎来到小游戏乐园");

    const std::string prefab = TempDir::Read(src / "2D/Gui/MainPanel.prefab");
    std::string changed = prefab;
    // The length is counted in bytes, as replace needs: the nine characters take 27 bytes in
    // UTF-8.
    changed.replace(changed.find("欢迎来到小游戏乐园"), std::string("欢迎来到小游戏乐园").size(), "热更新的小游戏乐园");
    int n = a->dev()->applied();
    TempDir::Write(src / "2D/Gui/MainPanel.prefab", changed);
    ASSERT_TRUE(Applied(n));
    EXPECT_TRUE(log.Contains("dev: rebuilt uilayout.xab"));
    EXPECT_EQ(headerOf(rm->GetGameObject(nullptr, "2D/Gui/MainPanel", true)), "热更新的小游戏乐园");

    // A template that does not build: the error shows, the last good one stays.
    TempDir::Write(src / "2D/Gui/MainPanel.prefab", "{ broken");
    ASSERT_TRUE(ErrorShown());
    EXPECT_NE(a->dev()->overlay().Text().find("MainPanel.prefab"), std::string::npos);
    // The last good template is the edited one, not the original, so the heading must still be the
    // changed text.
    EXPECT_EQ(headerOf(rm->GetGameObject(nullptr, "2D/Gui/MainPanel", true)), "热更新的小游戏乐园");
    // Read again after the failed build, so that the wait below is for the batch with the repaired
    // template.
    n = a->dev()->applied();
    TempDir::Write(src / "2D/Gui/MainPanel.prefab", prefab);
    ASSERT_TRUE(Applied(n));
    EXPECT_FALSE(a->dev()->overlay().Shown());
}

}  // namespace
