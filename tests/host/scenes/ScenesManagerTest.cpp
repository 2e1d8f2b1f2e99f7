/*
 * Drives scene switches frame by frame and checks what the manager, the controllers and the
 * loading percentage show along the way. A typical test boots the start-up scene, requests another
 * with SetNextScene, then steps until the manager has neither a next scene nor a load in progress.
 * BootScene writes the hooks it overrides into the global g_events, which tests compare to check
 * their order. The fixture sets its maker before any scene loads, since SceneRoot creates the
 * controller from it. The last tests cover cameras and the touch listeners that follow a scene's
 * active state.
 */
#include "host/scenes/ScenesManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "host/scenes/MainScene.h"
#include "host/scenes/SceneLuaBridge.h"
#include "host/scenes/SceneRoot.h"
#include "engine/render/Camera.h"
#include "host/input/CameraControl.h"
#include "host/input/TouchDispatcher.h"

namespace {

// Global because the engine creates the controllers, so a test has no chance to hand them a list
// of its own. The fixture clears it before each test.
std::vector<std::string> g_events;

// Stands in for the boot component in the start-up scene.
struct BootScene : SceneBase {
    // The three overrides that forward to SceneBase record first and then keep the normal
    // behaviour. Dropping the forward would change the loading and activation that the tests
    // observe.
    void BeforeSceneLoad() override {
        g_events.push_back("before");
        SceneBase::BeforeSceneLoad();
    }
    void AfterSceneLoad() override {
        g_events.push_back("after");
        SceneBase::AfterSceneLoad();
    }
    void SetActive(bool flag) override {
        g_events.push_back(flag ? "active" : "inactive");
        SceneBase::SetActive(flag);
    }
    void OnDelete() override { g_events.push_back("delete"); }
    void OnUnload() override { g_events.push_back("unload"); }
};

struct ScenesManagerTest : ::testing::Test, velto_test::EngineFixture {
    ScenesManagerTest() {
        g_events.clear();
        SceneRoot::SetControllerMaker(SceneID::Initialize,
                                      [](engine::GameObject& o) -> SceneBase* { return o.AddComponent<BootScene>(); });
        ScenesManager::RegisterEngineScenes(world);
        manager = ScenesManager::Create();
    }
    // Both the manager and the maker table outlive a test unless they are reset here.
    ~ScenesManagerTest() override {
        if (auto* m = ScenesManager::Instance()) m->Terminate();
        SceneRoot::ResetControllerMakers();
    }
    void Frames(int n) { Step(0.02, n); }
    // Loads the start-up scene the way the application does and lets its root run.
    void Boot() {
        world.LoadScene("Initialize");
        Frames(1);
    }
    // Frames until the pending switch has completed.
    int FramesUntilSwitched(int limit = 20) {
        // Returns the number of frames used, or -1 when the limit is reached. Both conditions are
        // needed: a request is pending before its load exists, and a finished load can be held
        // while Lua is still loading.
        for (int i = 1; i <= limit; ++i) {
            Frames(1);
            if (manager->NextSceneID() == SceneID::NULL_ && !manager->GetLoadingProgress()) return i;
        }
        return -1;
    }
    ScenesManager* manager = nullptr;
};

TEST_F(ScenesManagerTest, SceneRootMakesTheControllerAndItLoads) {
    Boot();
    EXPECT_EQ(manager->CurrSceneID(), SceneID::Initialize);
    SceneBase* boot = manager->CurrentScene();
    ASSERT_NE(boot, nullptr);
    EXPECT_EQ(boot->ID(), SceneID::Initialize);
    EXPECT_EQ(manager->GetScene(SceneID::Initialize), boot);
    // The scene becomes active only after both loading hooks have run.
    EXPECT_EQ(g_events, (std::vector<std::string>{"before", "after", "active"}));
    EXPECT_TRUE(boot->AllSceneDataLoaded());
}

TEST_F(ScenesManagerTest, AsyncSwitchGoesThroughRequestLoadingAndCompletion) {
    Boot();
    // The request only records the target and the scene being left. The load itself starts in the
    // next frame, which is also when the old controller is unloaded.
    manager->SetNextScene(SceneID::Main);
    EXPECT_EQ(manager->NextSceneID(), SceneID::Main);
    EXPECT_EQ(manager->LastSceneID(), SceneID::Initialize);
    EXPECT_EQ(manager->GetLoadingProcess(), 100);  // nothing loading yet
    Frames(1);
    ASSERT_NE(manager->GetLoadingProgress(), nullptr);
    // LoadedSceneID names the scene being loaded and goes back to NULL_ once the switch is
    // complete.
    EXPECT_EQ(manager->LoadedSceneID(), SceneID::Main);
    EXPECT_LT(manager->GetLoadingProcess(), 100);
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "unload"), g_events.end());

    ASSERT_GT(FramesUntilSwitched(), 0);
    EXPECT_EQ(manager->CurrSceneID(), SceneID::Main);
    EXPECT_EQ(manager->LoadedSceneID(), SceneID::NULL_);
    // The fixture sets no maker for Main, so this cast shows that the default one creates a
    // MainScene.
    auto* main = dynamic_cast<MainScene*>(manager->CurrentScene());
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->AllSceneDataLoaded());
    ASSERT_NE(main->GetSceneLuaBridge(), nullptr);
    EXPECT_EQ(main->GetSceneLuaBridge()->Scene(), main);
    EXPECT_EQ(main->GetSceneLuaBridge()->SceneClassName(), "MainScene");
    EXPECT_EQ(manager->GetScene(SceneID::Initialize), nullptr);  // went with its scene
}

TEST_F(ScenesManagerTest, RequestsForTheCurrentSceneOrOutsideTheTableChangeNothing) {
    Boot();
    // The ids are the scene already current, one past the table and a negative one. The last two
    // must be caught before they are used as an index. LastSceneID staying NULL_ shows that a
    // refused request leaves no trace.
    for (SceneID id : {SceneID::Initialize, static_cast<SceneID>(7), static_cast<SceneID>(-1)}) {
        manager->SetNextScene(id);
        EXPECT_EQ(manager->NextSceneID(), SceneID::NULL_);
        EXPECT_EQ(manager->LastSceneID(), SceneID::NULL_);
        EXPECT_EQ(manager->CurrSceneID(), SceneID::Initialize);
    }
    EXPECT_EQ(manager->GetSceneData(static_cast<SceneID>(7)), nullptr);
    EXPECT_EQ(manager->GetScene(static_cast<SceneID>(7)), nullptr);
}

TEST_F(ScenesManagerTest, RecoverPreSceneRightAfterStartDoesNothing) {
    Boot();
    // No switch has happened yet, so the last scene is still NULL_ and there is nowhere to go back
    // to.
    manager->RecoverPreScene();
    EXPECT_EQ(manager->NextSceneID(), SceneID::NULL_);
}

TEST_F(ScenesManagerTest, SwitchWaitsForLuasLoadingAndCountsItsProgress) {
    Boot();
    // Set before the request, so the switch cannot complete on the engine's load alone.
    manager->SetLoadingOver(false);
    manager->SetNextScene(SceneID::Main);
    Frames(10);
    // The engine load is done; Lua's half is at 1 of 2.
    manager->UpdateLoadingState(1, 2);
    Frames(1);
    EXPECT_EQ(manager->NextSceneID(), SceneID::Main);
    // Each side counts for half: 50 for the finished engine load plus 50 * 1 / 2 = 25 for Lua.
    EXPECT_EQ(manager->GetLoadingProcess(), 75);
    manager->UpdateLoadingState(2, 2);
    // Reaching the total sets the flag by itself, but the switch is completed by the next frame,
    // not by this call.
    EXPECT_TRUE(manager->LoadingOver());
    Frames(1);
    EXPECT_EQ(manager->NextSceneID(), SceneID::NULL_);
    EXPECT_EQ(manager->GetLoadingProcess(), 100);
}

TEST_F(ScenesManagerTest, LoadingPercentageStaysWithinItsRange) {
    Boot();
    manager->SetLoadingOver(false);
    manager->SetNextScene(SceneID::Main);
    Frames(10);
    struct Case { int32_t current, total, expected; };
    // The engine's half is done, so every row starts from 50. A total of 0 adds nothing and must
    // not divide; 3 of 4 gives 50 + 37.5, cut to 87. The extreme rows must end at 0 or 100, and
    // INT32_MAX of INT32_MAX would overflow if multiplied in 32 bits.
    const Case cases[] = {{0, 0, 50}, {INT32_MAX, 1, 100}, {INT32_MIN, 1, 0}, {INT32_MAX, INT32_MAX, 100}, {3, 4, 87}};
    for (const Case& c : cases) {
        manager->UpdateLoadingState(c.current, c.total);
        // An update that reaches its total marks loading as over, so the flag is cleared again
        // before the percentage is read. No frame runs inside the loop, so the switch stays
        // pending throughout.
        manager->SetLoadingOver(false);
        EXPECT_EQ(manager->GetLoadingProcess(), c.expected) << c.current << "/" << c.total;
    }
}

TEST_F(ScenesManagerTest, ChangingTheTargetDuringALoadLoadsTheNewTarget) {
    Boot();
    manager->SetNextScene(SceneID::Main);
    Frames(1);
    ASSERT_EQ(manager->LoadedSceneID(), SceneID::Main);
    // Only the current scene is refused, so go back while Main loads.
    manager->SetCurrSceneID(SceneID::Main);
    // Accepted because Main was just set as the current scene by hand. Main's load is still under
    // way, and the switch has to end at the new target instead.
    manager->SetNextScene(SceneID::Initialize);
    ASSERT_GT(FramesUntilSwitched(), 0);
    EXPECT_EQ(manager->CurrSceneID(), SceneID::Initialize);
    EXPECT_NE(dynamic_cast<BootScene*>(manager->CurrentScene()), nullptr);
}

TEST_F(ScenesManagerTest, ReusedControllerIsLoadedAgainWithoutAfterSceneLoad) {
    Boot();
    SceneBase* boot = manager->CurrentScene();
    // Keeps the controller's object alive when its scene is replaced, so the manager still finds
    // the same pointer after the switch to Main.
    SceneBase::DontDestroyOnLoad(boot->gameObject());
    manager->SetNextScene(SceneID::Main);
    ASSERT_GT(FramesUntilSwitched(), 0);
    ASSERT_EQ(manager->GetScene(SceneID::Initialize), boot);
    g_events.clear();
    manager->SetNextScene(SceneID::Initialize);
    ASSERT_GT(FramesUntilSwitched(), 0);
    EXPECT_EQ(manager->CurrentScene(), boot);
    // "inactive" comes from a later SceneRoot pass over the other controllers.
    EXPECT_EQ(std::vector<std::string>(g_events.begin(), g_events.begin() + 2),
              (std::vector<std::string>{"before", "active"}));
    // A controller that is used again gets BeforeSceneLoad and SetActive, but its one-time hook
    // after loading must not run twice.
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "after"), 0);
    EXPECT_TRUE(manager->LoadingOver());
    EXPECT_EQ(manager->CurrentLoadingCount(), 100);
    // Drops the controllers kept across scenes, so the manager no longer finds the boot controller
    // either.
    SceneBase::ClearCacheScene();
    EXPECT_EQ(manager->GetScene(SceneID::Initialize), nullptr);
}

// Right after start the last scene is NULL, so a controller made ahead for
// the main scene is idle; the current one is not.
TEST_F(ScenesManagerTest, RemoveUnuseScenesDeletesIdleControllersOnly) {
    Boot();
    // Makes the controller ahead of its scene, with its object inactive. A second call for the
    // same id returns the one that exists.
    auto* main = manager->PreloadScene<MainScene>(SceneID::Main);
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->gameObject()->activeSelf());
    EXPECT_EQ(manager->PreloadScene<MainScene>(SceneID::Main), main);  // made once
    SceneBase* boot = manager->CurrentScene();
    // A handle, since the object is freed as it is destroyed.
    engine::Ref<engine::GameObject> mainObject = main->gameObject()->ref();
    g_events.clear();
    manager->RemoveUnuseScenes();
    // The handle turns false when its object is destroyed.
    EXPECT_FALSE(mainObject);
    EXPECT_EQ(manager->GetScene(SceneID::Main), nullptr);
    EXPECT_EQ(manager->GetScene(SceneID::Initialize), boot);
    EXPECT_TRUE(g_events.empty());  // the boot controller was not touched
}

TEST_F(ScenesManagerTest, ControllerThatLoadsSynchronouslySwitchesAtOnce) {
    Boot();
    // The flag is read from the controller of the requested scene, which is the current one here.
    // Naming Main as current first keeps the request from being refused as a switch to the same
    // scene.
    manager->CurrentScene()->SetLoadSync(true);
    manager->SetCurrSceneID(SceneID::Main);
    manager->SetNextScene(SceneID::Initialize);
    // No frame needed for the engine load; the new root runs on its first frame.
    EXPECT_EQ(manager->NextSceneID(), SceneID::NULL_);
    EXPECT_EQ(manager->CurrSceneID(), SceneID::Initialize);
    EXPECT_EQ(manager->GetLoadingProgress(), nullptr);
}

TEST_F(ScenesManagerTest, SpecialCameraPathIsReadOnce) {
    manager->SetSpecailCameraPath("Camera/Battle");
    // The first read hands the path over and clears it, so a later switch does not pick up an old
    // path.
    EXPECT_EQ(manager->SpecailCameraPath(), "Camera/Battle");
    EXPECT_EQ(manager->SpecailCameraPath(), "");
}

}  // namespace

namespace {

TEST_F(ScenesManagerTest, CamerasOfTheSceneAndTheUi) {
    EXPECT_EQ(manager->GetSceneCamera(), nullptr);
    manager->MoveCameras({1, 2, 3}, {10, 0, 0}, 50.0f);  // no main camera: nothing happens
    auto* mainObj = world.CreateObject("Main Camera");
    mainObj->tag = "MainCamera";
    auto* cam = mainObj->AddComponent<engine::Camera>();
    cam->transform()->SetPosition({5, 5, 5});
    EXPECT_EQ(manager->GetSceneCamera(), cam);
    // The field of view is still applied, so it changes to 40 while the position stays at 5, 5, 5.
    manager->MoveCameras({0, 0, 0}, {0, 0, 0}, 40.0f);  // zero vectors keep the placement
    EXPECT_EQ(cam->transform()->position(), glm::vec3(5, 5, 5));
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40.0f);
    manager->MoveCameras({1, 2, 3}, {0, 90, 0}, 60.0f);
    EXPECT_EQ(cam->transform()->position(), glm::vec3(1, 2, 3));
    engine::Transform* expected = world.CreateObject("expected")->transform();
    expected->SetLocalEulerAngles({0, 90, 0});
    // For unit quaternions a dot product of 1 means the same rotation. The expected one comes from
    // the engine's own Euler conversion, so the test does not depend on the order in which the
    // angles are applied.
    EXPECT_NEAR(glm::dot(cam->transform()->localRotation, expected->localRotation), 1.0f, 1e-5f);

    EXPECT_EQ(manager->GetUICamera(), nullptr);
    // The UI camera is looked up below the object with this name, so it is the child's camera that
    // comes back.
    auto* ui = world.CreateObject("__UICamera");
    auto* uiCam = world.CreateObject("Cam", ui)->AddComponent<engine::Camera>();
    EXPECT_EQ(manager->GetUICamera(), uiCam);

    // A scene's camera sits under its camera controller and follows its visibility.
    Boot();
    SceneBase* scene = manager->CurrentScene();
    auto* rig = world.CreateObject("Rig", scene->gameObject());
    // A plain component is enough as the control: GetCamera only needs its object, and finds the
    // camera on the child.
    scene->SceneCameraControl = rig->AddComponent<engine::Component>()->RefAs<engine::Component>();
    auto* sceneCam = world.CreateObject("View", rig)->AddComponent<engine::Camera>();
    EXPECT_EQ(scene->GetCamera(), sceneCam);
    scene->SetVisible(false);
    EXPECT_FALSE(sceneCam->enabled());
    scene->SetVisible(true);
    EXPECT_TRUE(sceneCam->enabled());
}

}  // namespace

namespace {

// An active scene serves its camera control first (199999), then itself (2000).
TEST_F(ScenesManagerTest, ActiveSceneRegistersItselfAndItsCameraControl) {
    // The dispatcher must exist before the scene becomes active, because that is when the scene
    // registers itself.
    TouchDispatcher::Create();
    Boot();
    SceneBase* scene = manager->CurrentScene();
    auto* control = world.CreateObject("Rig", scene->gameObject())->AddComponent<VeltoEngine::CameraControl>();
    auto* d = TouchDispatcher::Instance();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->touchListeners().size(), 1u);  // the scene alone so far
    // On a scene that is already active, setting the control registers it at once.
    scene->SetSceneCameraControl(control);
    ASSERT_EQ(d->touchListeners().size(), 2u);
    // The list is ordered by priority, highest first, so the control comes ahead of the scene
    // although it registered later.
    EXPECT_EQ(d->touchListeners()[0].first.get(), control);
    EXPECT_EQ(d->touchListeners()[1].first.get(), scene);
    EXPECT_EQ(d->touchListeners()[0].second.priority, 199999);
    EXPECT_EQ(d->touchListeners()[1].second.priority, 2000);
    // Deactivating removes both listeners and activating puts both back. Unloading an active scene
    // must remove them as well, or the dispatcher would keep entries for a scene that is gone.
    scene->SetActive(false);
    EXPECT_TRUE(d->touchListeners().empty());
    scene->SetActive(true);
    EXPECT_EQ(d->touchListeners().size(), 2u);
    scene->Unload();
    EXPECT_TRUE(d->touchListeners().empty());
    // The fixture does not create the dispatcher and so does not terminate it either.
    d->Terminate();
}

}  // namespace
