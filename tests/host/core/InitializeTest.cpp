/*
 * Drives the start-up sequence from its first frame to the main scene against a local resource
 * server, with packaged files, data folder and platform calls supplied by the fixtures. Settings
 * that steer a run, such as the server address or the expansion-file flag, are put in place before
 * Boot(), which creates the component and keeps it in init. RunUntil() then steps frames until a
 * condition holds. Tests observe the run through the recorded steps and dialogs, the screen's
 * nodes, the log and the files left on disk. Failure reasons are static state of the start-up, so
 * tests that cause one clear it themselves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BootFixture.h"
#include "host/script/LuaScripts.h"
#include "engine/files/Files.h"
#include "engine/http/Http.h"
#include "host/update/UpdateServer.h"
#include "host/core/GameManager.h"
#include "host/core/Initialize.h"
#include "host/core/LoadingBase.h"
#include "host/platform/SdkManager.h"
#include "host/resources/ResourceManager.h"
#include "host/scenes/ScenesManager.h"
#include "host/update/DownloadService.h"

using velto_test::TempDir;
using VeltoEngine::BootDialog;
using VeltoEngine::ConstTable;
using VeltoEngine::Messenger;

namespace {

// Keeps everything the start-up reports, in order. Only the newest dialog's answer is held,
// because OnDialog overwrites confirm; a test that wants to answer an older dialog must copy
// confirm before the next one is shown.
struct RecordingPresenter : VeltoEngine::DialogPresenter {
    std::vector<std::string> steps;
    std::vector<BootDialog> dialogs;
    std::function<void()> confirm;
    void OnStep(const std::string& s) override { steps.push_back(s); }
    void OnDialog(const BootDialog& d, std::function<void()> c) override {
        dialogs.push_back(d);
        confirm = std::move(c);
    }
    bool Stepped(const std::string& s) const { return std::find(steps.begin(), steps.end(), s) != steps.end(); }
};

// Messenger callbacks are built from an object and a member function, so this wraps a lambda in
// that shape.
struct Recorder {
    std::function<void()> fn;
    void Hit() { fn(); }
};

// Deliberately not a real manifest: the tests compare this text to tell the packaged file from one
// that was already in the data folder.
const char* const kPackagedManifest = "packaged-manifest";

// The resource server the start-up talks to; a base listed before the
// engine's, so it outlives the client's connections.
struct WithServer {
    velto_test::UpdateServer server;
};

struct InitializeTest : ::testing::Test, WithServer, velto_test::BootFixture {
    // The presenter member is already built here, since members are initialized before the
    // constructor body runs. It is installed before any boot so that the very first step is
    // recorded. Publishing version 0 without files gives each test a server with nothing to update
    // unless it publishes something else.
    InitializeTest()
        : BootFixture(velto_test::Assets{{"velto.bytes", kPackagedManifest},
                                         {"scripts.xab", velto_test::MinimalScriptsBundle()}}) {
        Initialize::SetPresenter(presenter);
        ScenesManager::RegisterEngineScenes(world);  // as `velto run` boots
        ConstTable::serverUrls = server.Base();
        velto_test::ContentSet nothingNew;
        nothingNew.resourceVersion = 0;
        server.Publish(nothingNew);
    }
    // This body runs before the base classes are destroyed, so the world and the server still
    // exist while the managers shut down. The null check covers the test that has already called
    // Terminate() itself.
    ~InitializeTest() override {
        if (auto* gm = GameManager::Instance()) gm->Terminate();
    }

    // As `velto run` boots: the start-up scene's root makes the boot
    // component when it starts, in the first frame.
    Initialize* Boot() {
        world.LoadScene("Initialize");
        // A frame of zero length lets the scene's root create the boot component without moving
        // the manual clock.
        Step(0.0);
        engine::GameObject* obj = world.Find("SceneRoot/Initialize");
        init = obj ? obj->GetComponent<Initialize>() : nullptr;
        // EXPECT rather than ASSERT, because the fatal gtest macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_NE(init, nullptr);
        return init;
    }
    // Valid only after Boot(), which sets init.
    VeltoEngine::IUiNodes& Nodes() { return *init->_LoadingControl->Nodes(); }
    // Frames on the manual clock while the server answers in real time.
    bool RunUntil(const std::function<bool()>& done, double seconds = 20.0) {
        // The limit is measured in real time because the server answers in real time, while each
        // pass moves the game clock by 0.1 s. The two do not run in step, so seconds says nothing
        // about how much game time passes. The condition is tested before the deadline, so one
        // that already holds returns true without running a frame.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::Http().WaitForActivity(1);
            Step(0.1);
        }
        return true;
    }
    // Looks at the scene manager's next scene id, so it needs a booted world but does not examine
    // the main scene's own objects.
    bool ReachedMainScene() { return ScenesManager::Instance()->NextSceneID() == SceneID::Main; }
    bool DialogShowing() { return Nodes().Visible("Download"); }

    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    Initialize* init = nullptr;
};

}  // namespace

// The whole list is compared, so an added, missing or reordered manager fails the test. Anyone who
// changes the creation order has to change this list with it.
TEST_F(InitializeTest, CreatingTheBootComponentCreatesTheManagersInOrder) {
    Boot();
    std::vector<std::string> roots;
    for (auto* r : world.Roots()) roots.push_back(r->name());
    const std::vector<std::string> expected = {
        "SceneRoot",         "ScenesManager",  "SdkManager",       "GameManager",   "DownManager",
        "SchedulerManager",  "NetWorkManager", "VeltoEngine.DebugInfo", "MemoryDataManager", "ResourceManager",
        "NoticeManager",     "UIManager",      "GlideManager",     "SoundManager",  "CommonConfig",
        "DownloadService",   "VideoManager",   "TouchGestures",    "TouchDispatcher", "LuaHost",
    };
    EXPECT_EQ(roots, expected);
    // This one has no root object in the list above, so its existence is checked separately.
    EXPECT_NE(SystemSettings::Instance(), nullptr);
    // The loading screen hangs under the boot object with the dialog hidden.
    EXPECT_TRUE(Nodes().Exists("Download/btnConsume/Text"));
    EXPECT_FALSE(Nodes().Visible("Download"));
    // Empty right after creation; the full run further down expects the same node to hold text at
    // the end.
    EXPECT_EQ(Nodes().Text("HealthTips"), "");
}

TEST_F(InitializeTest, RepeatedFirstFramesLeaveExactlyOneProgressListener) {
    Boot();
    Step(0.02);
    // Calls Start() twice more on top of the frames already run. The count must stay at one,
    // otherwise a single progress message would be handled several times.
    init->Start();
    init->Start();
    EXPECT_EQ(Messenger::ListenerCount("LoadingCallBack"), 1u);
}

// The full path with no packaged update and no server update. The data folder starts without a
// manifest, which is what makes this a first run and adds the copy step after the settings.
TEST_F(InitializeTest, BootRunsEveryStepToTheMainSceneOnAFirstRun) {
    Boot();
    ASSERT_TRUE(RunUntil([&] { return ReachedMainScene(); }));
    EXPECT_TRUE(init->firstRun());
    const std::vector<std::string> expected = {
        "settings", "first run: packaged version manifest to the data folder", "server list", "configuration",
        "crash reporter", "version check", "preload of system data", "main scene"};
    // Compares the complete sequence, so a step that is repeated, skipped or moved is caught as
    // well as a missing one.
    EXPECT_EQ(presenter->steps, expected);
    EXPECT_TRUE(presenter->dialogs.empty());
    // The packaged manifest now sits in the data folder; the listener is gone.
    EXPECT_EQ(TempDir::Read(storage.DataFile("velto.bytes")), kPackagedManifest);
    EXPECT_EQ(Messenger::ListenerCount("LoadingCallBack"), 0u);
    EXPECT_TRUE(init->_LoadingControl->IsLoadingOver());
    EXPECT_FLOAT_EQ(init->_LoadingControl->LoadingPercent(), 1.0f);
    EXPECT_EQ(Nodes().Text("LoadingBar/LoadingText"), "请稍后");
    EXPECT_FALSE(Nodes().Text("HealthTips").empty());
}

TEST_F(InitializeTest, ALaterRunKeepsTheDataFolderManifest) {
    // Written before Boot() so that the start-up finds it. This file is the only difference from
    // the first-run test, and its text differs from the packaged one, so an overwrite would show
    // in the last check.
    TempDir::Write(storage.DataFile("velto.bytes"), "local-manifest");
    Boot();
    ASSERT_TRUE(RunUntil([&] { return ReachedMainScene(); }));
    EXPECT_FALSE(init->firstRun());
    EXPECT_FALSE(presenter->Stepped("first run: packaged version manifest to the data folder"));
    EXPECT_EQ(TempDir::Read(storage.DataFile("velto.bytes")), "local-manifest");
}

TEST_F(InitializeTest, FirstRunWithAnExpansionFileWaitsForStartNextByName) {
    ConstTable::isObb = true;
    Boot();
    Step(0.02);  // first frame: asks the platform side to unpack
    // Exactly one request is expected, carrying the object name and the method name through which
    // the platform side reports back. Renaming either the boot object or StartNext would break
    // that answer, since no compiler checks the strings.
    auto calls = native->CallsOf("unzipObb");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"Initialize", "StartNext"}));
    EXPECT_TRUE(presenter->steps.size() == 1 && presenter->steps[0].find("unpacking") != std::string::npos);
    // The answer comes by name on the next frame and starts the start-up.
    ASSERT_TRUE(RunUntil([&] { return ReachedMainScene(); }));
    EXPECT_TRUE(presenter->Stepped("settings"));
    // Still one after the complete run: the answer continues the start-up and does not ask for
    // unpacking again.
    EXPECT_EQ(native->CallsOf("unzipObb").size(), 1u);
}

TEST_F(InitializeTest, ExpansionFileIsNotUnpackedOnALaterRun) {
    // The flag alone is not enough: with a manifest already in the data folder the run is not a
    // first one, and the unpack request is left out.
    ConstTable::isObb = true;
    TempDir::Write(storage.DataFile("velto.bytes"), "local-manifest");
    Boot();
    ASSERT_TRUE(RunUntil([&] { return ReachedMainScene(); }));
    EXPECT_TRUE(native->CallsOf("unzipObb").empty());
}

TEST_F(InitializeTest, ASecondStartNextStartsNothing) {
    Boot();
    Step(0.02);
    // The frames above have already set the start-up going, so this call comes on top of it. A
    // second sequence would record "settings" twice.
    init->StartNext();
    ASSERT_TRUE(RunUntil([&] { return ReachedMainScene(); }));
    EXPECT_EQ(std::count(presenter->steps.begin(), presenter->steps.end(), "settings"), 1);
}

namespace {
// One row per dialog mode with the exact texts expected on screen. In each row exactly one of
// confirms and quits is true: the button either lets the start-up continue or ends the application
// with a reason.
struct DialogCase {
    int mode;
    const char* title;
    const char* message;
    bool confirms;  // sets ComfirmDownloadOk
    bool quits;
    const char* button = "确定";
};
}  // namespace

TEST_F(InitializeTest, EachDialogModeShowsItsTextsAndItsButtonDoesItsAction) {
    Boot();
    const DialogCase cases[] = {
        {1, "版本更新", "发现新版本，请立即更新\n资源大小（3.5M）\n\n<color=#FF0000>请在WIFI环境下下载</color>", true, false},
        {2, "安装错误", "请确保您的设备有足够的存储空间", false, true},
        {3, "版本更新", "发现新版本，点击按钮前往下载！", true, false},
        {4, "网络错误", "网络异常，请重试！", true, false},
        {5, "启动失败", "游戏资源加载失败，请重新启动游戏！", false, true},
        {6, "校验失败", "下载的内容未通过校验，请重试！", true, false, "重试"},
        {7, "无法连接服务器", "资源服务器未通过安全检查，游戏无法更新。\n请检查网络设置或联系客服。", false, true, "退出"},
    };
    // Supplies the size shown by mode 1: 3670016 / 1048576 = 3.5, hence "3.5M" in its message.
    ResourceManager::Instance()->SetSystemLoadingState(LoadingState::DownloadingFile, "", 0, 3670016);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        native->ClearCalls();
        // Set to the opposite of what is expected, as is the waiting indicator on the next line.
        // Otherwise the checks after the call would pass even if showing a dialog reset nothing.
        init->ComfirmDownloadOk = true;
        Nodes().SetVisible("imgWait", true);
        init->ShowDownloadInfo(c.mode);
        EXPECT_FALSE(init->ComfirmDownloadOk);
        EXPECT_TRUE(Nodes().Visible("Download"));
        EXPECT_FALSE(Nodes().Visible("imgWait"));
        EXPECT_EQ(Nodes().Text("Download/txtTitle"), c.title);
        EXPECT_EQ(Nodes().Text("Download/txtMsg"), c.message);
        EXPECT_EQ(Nodes().Text("Download/btnConsume/Text"), c.button);
        EXPECT_EQ(Initialize::WaitingDialog().mode, c.mode);
        // The modes whose button quits are the ones that give exit status 1; the others give 0.
        EXPECT_EQ(Initialize::ModeExitStatus(c.mode), c.quits ? 1 : 0);
        EXPECT_TRUE(init->_LoadingControl->NoticeStopped());
        ASSERT_FALSE(presenter->dialogs.empty());
        EXPECT_EQ(presenter->dialogs.back().title, c.title);

        presenter->confirm();  // the terminal's answer presses the same button
        EXPECT_FALSE(Nodes().Visible("Download"));
        EXPECT_EQ(Initialize::WaitingDialog().mode, 0);
        EXPECT_EQ(init->ComfirmDownloadOk, c.confirms);
        EXPECT_EQ(native->CallsOf("Quit").size(), c.quits ? 1u : 0u);
        EXPECT_EQ(Initialize::FailureReason().empty(), !c.quits);
        // Showing any of these dialogs stops the rotating tips, but only the answer to mode 1
        // starts them again. The flag is put back below so that each row begins alike.
        EXPECT_EQ(init->_LoadingControl->NoticeStopped(), c.mode != 1);
        // The reason is static and would still be set for the next row, where a confirming mode
        // expects it to be empty.
        Initialize::ClearFailureReason();
        init->_LoadingControl->StopNotice(false);
    }
}

// Mode 2 quits and mode 4 confirms, and both use the same button node. If the second dialog only
// added its action to the button, the click would also quit.
TEST_F(InitializeTest, OnlyTheShownDialogsActionRuns) {
    Boot();
    init->ShowDownloadInfo(2);
    auto stale = presenter->confirm;
    init->ShowDownloadInfo(4);
    Nodes().Click("Download/btnConsume");
    EXPECT_TRUE(init->ComfirmDownloadOk);
    EXPECT_TRUE(native->CallsOf("Quit").empty());
    stale();  // answering the replaced dialog does nothing now
    EXPECT_TRUE(native->CallsOf("Quit").empty());
}

// The first case has a google entry with an empty id before a usable one, so the search must go
// past the first match. The last case has a usable entry but another channel, so nothing opens.
// The confirm flag is set in all three, whether or not the store was opened.
TEST_F(InitializeTest, NewVersionDialogOpensTheStoreOnlyForGoogleWithAnAppId) {
    Boot();
    // A reference into the live configuration, so assigning to it in the loop changes what the
    // dialog's action reads.
    auto& platforms = ResourceManager::Instance()->Config.AllAndroidPlatform;
    struct Case {
        const char* channel;
        std::vector<VeltoEngine::AndroidPlatform> entries;
        const char* opened;  // nullptr: nothing opened
    } cases[] = {
        {"google", {{"google", "", "ads"}, {"google", "com.example.game", ""}}, "com.example.game"},
        {"google", {{"google", "", "ads"}}, nullptr},
        {"EDITOR", {{"google", "com.example.game", ""}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        native->SetChannel(c.channel);
        native->ClearCalls();
        platforms = c.entries;
        init->ShowDownloadInfo(3);
        Nodes().Click("Download/btnConsume");
        EXPECT_TRUE(init->ComfirmDownloadOk);
        auto opened = native->CallsOf("toGooglePay");
        if (c.opened) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].args, std::vector<std::string>{c.opened});
        } else {
            EXPECT_TRUE(opened.empty());
        }
    }
}

TEST_F(InitializeTest, MissingDialogNodeMakesTheDialogANoOp) {
    Boot();
    // Removed at once rather than at the end of a frame, so the node is already gone when the
    // dialog is asked for.
    world.DestroyImmediate(init->_LoadingControl->UILoading->Find("Download"));
    init->ComfirmDownloadOk = true;
    init->ShowDownloadInfo(4);
    // Showing a dialog normally clears this flag. That it stays true shows the call left before
    // changing any state, and the presenter was not told either.
    EXPECT_TRUE(init->ComfirmDownloadOk);
    EXPECT_TRUE(presenter->dialogs.empty());
}

TEST(InitializeLoadingPercent, FractionOfEachState) {
    struct Case {
        LoadingState state;
        uint32_t current, max;
        float expected;
    } cases[] = {
        {LoadingState::UnzipResources, 5, 10, 0.1f},
        {LoadingState::UnzipResources, 0, 0, 0.0f},  // nothing announced yet
        {LoadingState::DownloadingConfig, 0, 0, 0.5f},
        {LoadingState::DownloadingVersionData, 3, 9, 0.3f},
        {LoadingState::CompareVersion, 0, 0, 0.32f},
        {LoadingState::DownloadingFile, 0, 100, 0.32f},
        {LoadingState::DownloadingFile, 50, 100, 0.52f},
        {LoadingState::DownloadingFile, 100, 100, 0.72f},
        {LoadingState::DownloadingFile, 0, 0, 0.72f},      // nothing to download: complete
        {LoadingState::DownloadingFile, 500, 100, 0.72f},  // past the total: the total
        {LoadingState::InitializingResource, 0, 20, 0.72f},
        {LoadingState::InitializingResource, 20, 20, 0.92f},
        {LoadingState::InitializingResource, 7, 0, 0.72f},  // no total yet: not started
        {LoadingState::InitializingOK, 20, 20, 1.0f},
        {static_cast<LoadingState>(9), 1, 1, 0.0f},
    };
    for (const auto& c : cases) {
        LoadingProfiler p;
        p.state = c.state;
        p.currentSize = c.current;
        p.maxSize = c.max;
        EXPECT_NEAR(Initialize::LoadingPercentOf(p), c.expected, 1e-6)
            << static_cast<int>(c.state) << " " << c.current << "/" << c.max;
    }
}

// The loading screen closes above 0.9. 17 of 20 gives 0.72 + 0.85 * 0.20 = 0.89 and leaves it
// open; 20 of 20 gives 0.92 and ends it. The frame before this lets the component register its
// listener, which carries the state to the screen.
TEST_F(InitializeTest, ProgressAboveNinetyPercentEndsTheLoadingScreen) {
    Boot();
    Step(0.02);
    auto* rm = ResourceManager::Instance();
    rm->SetSystemLoadingState2(LoadingState::InitializingResource, "", 17, 20);  // 0.89
    EXPECT_FALSE(init->_LoadingControl->IsLoadingOver());
    rm->SetSystemLoadingState2(LoadingState::InitializingResource, "", 20, 20);  // 0.92
    EXPECT_TRUE(init->_LoadingControl->IsLoadingOver());
}

TEST_F(InitializeTest, NoVersionCheckWhenItIsSwitchedOff) {
    ConstTable::IsCheckUpdate = false;
    Boot();
    DownloadService::Instance()->SetServerVersionsForTest(5000, 0);
    ASSERT_TRUE(RunUntil([&] { return ReachedMainScene(); }));
    EXPECT_TRUE(presenter->dialogs.empty());
    // The absent log line shows that the check did not run at all, not merely that it found
    // nothing to do.
    EXPECT_FALSE(log.Contains("[Download]:CheckABVersion"));
}

// The server offers a higher code version and also newer resources with a file. The app update
// takes precedence: the dialog is the new-version one, and the file is never requested even after
// the answer lets the start-up go on.
TEST_F(InitializeTest, NewerServerBuildAsksToUpdateTheAppAndDownloadsNothing) {
    velto_test::ContentSet newer;
    newer.resourceVersion = 2;
    newer.codeVersion = ConstTable::CodeVersion + 1;
    newer.files = {{"data.xab", std::string(1000, 'd')}};
    server.Publish(newer);
    Boot();
    ASSERT_TRUE(RunUntil([&] { return DialogShowing(); }));
    EXPECT_EQ(presenter->dialogs.back().mode, Initialize::kNewVersion);
    // Half a second of frames without an answer, to show that the start-up is really held by the
    // dialog.
    Step(0.1, 5);
    EXPECT_FALSE(ReachedMainScene());  // waits for the answer
    Nodes().Click("Download/btnConsume");
    ASSERT_TRUE(RunUntil([&] { return ReachedMainScene(); }));
    EXPECT_TRUE(init->newAPKVersion());
    EXPECT_FALSE(log.Contains("[Download]:download ab begin!"));
    EXPECT_EQ(server.Hits("/data.xab"), 0u);
}

TEST_F(InitializeTest, SameServerBuildDeletesLeftoverPackageFiles) {
    velto_test::ContentSet same;
    same.resourceVersion = 0;
    same.codeVersion = ConstTable::CodeVersion;
    // The size forms the ending of the partial package's name below, so the two numbers must match
    // for that file to be found.
    same.appSize = 1234;
    server.Publish(same);
    Boot();
    // Both files are put in place after the boot component exists but before RunUntil() lets the
    // version check run, which is the step that removes them.
    TempDir::Write(storage.DataFile("amoretsuite.apk1234"), "partial");
    TempDir::Write(storage.DataFile("amoretsuite.apk"), "old");
    ASSERT_TRUE(RunUntil([&] { return ReachedMainScene(); }));
    EXPECT_TRUE(presenter->dialogs.empty());
    EXPECT_FALSE(engine::FileExists(storage.DataFile("amoretsuite.apk1234")));
    EXPECT_FALSE(engine::FileExists(storage.DataFile("amoretsuite.apk")));
}

TEST_F(InitializeTest, ServerUpdateOfNothingReportsACompleteDownloadWithoutADialog) {
    velto_test::ContentSet newerButEmpty;  // a newer version that changes no file
    newerButEmpty.resourceVersion = 3;
    server.Publish(newerButEmpty);
    Boot();
    std::vector<std::pair<LoadingProfiler, float>> seen;  // every state the screen is told of
    Recorder rec{[&] {
        auto st = ResourceManager::Instance()->SystemLoadingState();
        seen.emplace_back(st, Initialize::LoadingPercentOf(st));
    }};
    // Registered before further frames run, so the first state sent is caught. The message has no
    // arguments, so the recorder reads the current state from the resource manager at that moment.
    Messenger::AddListener("LoadingCallBack", VeltoEngine::Callback<>(&rec, &Recorder::Hit));
    ASSERT_TRUE(RunUntil([&] { return ReachedMainScene(); }));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].first.state, LoadingState::DownloadingFile);
    EXPECT_EQ(seen[0].first.currentSize, 0u);
    EXPECT_EQ(seen[0].first.maxSize, 0u);
    // 0 of 0 bytes counts as a finished download, so the bar goes straight to the end of the
    // download band instead of dividing by zero.
    EXPECT_NEAR(seen[0].second, 0.72f, 1e-6);
    EXPECT_TRUE(presenter->dialogs.empty());
}

TEST_F(InitializeTest, ServerUpdateAsksForTheSizeThenDownloads) {
    velto_test::ContentSet newer;
    newer.resourceVersion = 2;
    newer.files = {{"data.xab", std::string(3670016, 'z')}};
    server.Publish(newer);
    Boot();
    ASSERT_TRUE(RunUntil([&] { return DialogShowing(); }));
    EXPECT_EQ(presenter->dialogs.back().mode, Initialize::kDownloadSize);
    EXPECT_NE(presenter->dialogs.back().message.find("3.5M"), std::string::npos);
    // 0.32 is the start of the download band: the size is known but no byte has been fetched while
    // the dialog waits.
    EXPECT_NEAR(init->_LoadingControl->LoadingPercent(), 0.32f, 1e-6);
    // Three frames pass without an answer; the download may begin only after confirm.
    Step(0.1, 3);
    EXPECT_FALSE(log.Contains("[Download]:download ab begin!"));
    presenter->confirm();
    ASSERT_TRUE(RunUntil([&] { return log.Contains("[Download]:Download ok2!"); }));
    EXPECT_TRUE(log.Contains("[Download]:download ab end!"));
    EXPECT_EQ(init->maxSize(), 3670016u);
    ASSERT_TRUE(RunUntil([&] { return ReachedMainScene(); }));
    EXPECT_EQ(TempDir::Read(storage.DataFile("data.xab")), newer.files["data.xab"]);
}

// The packaged version is the highest of the three, so the update comes from the package. Only
// data.xab is marked as downloaded in the device's manifest, and that mark is lost once the
// packaged manifest overwrites it, so the stale copy has to be deleted first. ui.xab carries no
// mark and stays.
TEST_F(InitializeTest, LocalUpdateDropsDownloadedCopiesBeforeThePackagedManifestReplacesTheLocalOne) {
    // Packaged 5, device 3 (data.xab came from the server), server 4.
    velto_test::ContentSet packaged, device, served;
    packaged.resourceVersion = 5;
    packaged.files = {{"data.xab", "packaged data"}, {"ui.xab", "packaged ui"}};
    device.resourceVersion = 3;
    device.files = {{"data.xab", "downloaded earlier"}, {"ui.xab", "not from the server"}};
    served.resourceVersion = 4;
    velto_test::Assets assets = velto_test::PackageAssets(packaged);
    // The package written here replaces the set given to the fixture's constructor, so it needs
    // the scripts bundle too. try_emplace leaves an existing entry alone.
    assets.try_emplace("scripts.xab", velto_test::MinimalScriptsBundle());
    storage.WritePackage(assets);
    server.Publish(served);
    // Takes the manifest generated for the device's set, marks one entry as downloaded, and saves
    // it as the local manifest the start-up will read.
    VeltoEngine::AbVersion local(velto_test::ToBytes(velto_test::PackageAssets(device).at("velto.bytes")));
    local.fileMD5DataList.Find("data.xab")->downloaded = 1;
    ASSERT_TRUE(local.Flush(storage.DataFile("velto.bytes")));
    TempDir::Write(storage.DataFile("data.xab"), "downloaded earlier");
    TempDir::Write(storage.DataFile("ui.xab"), "not from the server");
    Boot();
    ASSERT_TRUE(RunUntil([&] { return ReachedMainScene(); }));
    EXPECT_EQ(DownloadService::Instance()->updateType, UpdateType::Local);
    EXPECT_FALSE(engine::FileExists(storage.DataFile("data.xab")));
    EXPECT_TRUE(engine::FileExists(storage.DataFile("ui.xab")));
    EXPECT_EQ(TempDir::Read(storage.DataFile("velto.bytes")), velto_test::PackageAssets(packaged).at("velto.bytes"));
    EXPECT_TRUE(presenter->dialogs.empty());
}

TEST_F(InitializeTest, APreloadThatCannotFinishShowsADialogInsteadOfWaitingForever) {
    Boot();
    Step(0.02);
    // Without the listener the loading screen never hears of completion.
    Messenger::RemoveListener("LoadingCallBack", VeltoEngine::Callback<>(init, &Initialize::LoadingCallBack));
    ASSERT_TRUE(RunUntil([&] { return DialogShowing(); }));
    EXPECT_EQ(presenter->dialogs.back().mode, Initialize::kStartupError);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "preload of system data failed"));
    presenter->confirm();
    // The button of this dialog must reach both the platform side and the engine, and leave a
    // reason behind; the main scene is not entered.
    EXPECT_EQ(native->CallsOf("Quit").size(), 1u);
    EXPECT_TRUE(engine.quitRequested());
    EXPECT_FALSE(Initialize::FailureReason().empty());
    EXPECT_FALSE(ReachedMainScene());
}

TEST_F(InitializeTest, DestroyingTheBootObjectRemovesItsListener) {
    Boot();
    Step(0.02);
    ASSERT_EQ(Messenger::ListenerCount("LoadingCallBack"), 1u);
    world.Destroy(init->gameObject());
    // The removal is checked after a frame has run, since Destroy, unlike DestroyImmediate, takes
    // effect later.
    Step(0.02);
    EXPECT_EQ(Messenger::ListenerCount("LoadingCallBack"), 0u);
    // Sends a progress message with nobody listening. A listener left behind would be called on a
    // component that no longer exists.
    EXPECT_NO_THROW(ResourceManager::Instance()->SetSystemLoadingState(LoadingState::DownloadingFile, "", 1, 2));
}

TEST_F(InitializeTest, WaitingIndicatorFollowsWaitNetConnect) {
    Boot();
    init->WaitNetConnect(true);
    EXPECT_TRUE(Nodes().Visible("imgWait"));
    init->WaitNetConnect(false);
    EXPECT_FALSE(Nodes().Visible("imgWait"));
}

TEST_F(InitializeTest, TerminateTearsTheApplicationDown) {
    Boot();
    Step(0.02);
    GameManager::Instance()->Terminate();
    // These four instances are gone as soon as Terminate() returns. The world's root objects, and
    // the SDK manager with them, are only checked after one more frame.
    EXPECT_EQ(ResourceManager::Instance(), nullptr);
    EXPECT_EQ(DownloadService::Instance(), nullptr);
    EXPECT_EQ(SystemSettings::Instance(), nullptr);
    EXPECT_EQ(GameManager::Instance(), nullptr);
    Step(0.02);
    EXPECT_TRUE(world.Roots().empty());
    EXPECT_EQ(SdkManager::Instance(), nullptr);  // its object is gone too
}

// A server the rules refuse is not retried: the start-up ends at once with
// the server-refused dialog, whose button quits with the reason.
TEST_F(InitializeTest, ARefusedServerEndsTheStartupAtOnceWithItsDialog) {
    ConstTable::serverUrls = "http://192.0.2.1/";  // plain http to another host: never contacted
    Initialize::ClearFailureReason();
    Boot();
    ASSERT_TRUE(RunUntil([&] { return !presenter->dialogs.empty(); }, 5.0));
    Step(0.1, 40);  // 4 s: past the network error's 3 s pause, had it been one
    // Still one dialog after the extra frames, so no retry took place.
    ASSERT_EQ(presenter->dialogs.size(), 1u);
    EXPECT_EQ(presenter->dialogs[0].mode, Initialize::kServerRefused);
    EXPECT_EQ(Initialize::WaitingDialog().mode, Initialize::kServerRefused);
    // Before the answer the text is available only as the pending error; pressing the button also
    // makes it the failure reason, which is checked below.
    EXPECT_NE(Initialize::PendingError().find("plain http is not allowed"), std::string::npos)
        << Initialize::PendingError();
    presenter->confirm();
    EXPECT_EQ(native->CallsOf("Quit").size(), 1u);
    EXPECT_NE(Initialize::FailureReason().find("plain http is not allowed"), std::string::npos)
        << Initialize::FailureReason();
    Initialize::ClearFailureReason();
}

// An unreachable server is a network error, retried after each answer;
// until the step is passed the start-up has an error pending.
TEST_F(InitializeTest, AnUnreachableServerIsRetriedAndLeavesItsErrorPending) {
    // Plain http to this same machine gets past the rules that refused the other host, so the
    // failure is an ordinary network error and the dialog offers a retry.
    ConstTable::serverUrls = "http://127.0.0.1:1/";
    Initialize::ClearFailureReason();
    Boot();
    ASSERT_TRUE(RunUntil([&] { return !presenter->dialogs.empty(); }, 10.0));
    EXPECT_EQ(presenter->dialogs.back().mode, Initialize::kNetworkError);
    EXPECT_NE(Initialize::PendingError().find("网络错误"), std::string::npos);
    presenter->confirm();
    EXPECT_EQ(Initialize::WaitingDialog().mode, 0);
    EXPECT_FALSE(Initialize::PendingError().empty());  // the retry has not got past it
    // The answer closed the first dialog and started another attempt; that attempt fails too and
    // brings up a second dialog of the same mode.
    ASSERT_TRUE(RunUntil([&] { return presenter->dialogs.size() >= 2; }, 10.0));
    EXPECT_EQ(presenter->dialogs.back().mode, Initialize::kNetworkError);
    Initialize::ClearFailureReason();
}
