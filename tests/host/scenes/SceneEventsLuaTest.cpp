// What Lua hears of scene switches, and the unused-content pass after one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/input/CameraControl.h"
#include "host/effects/SceneBlur.h"
#include "engine/render/Camera.h"
#include "host/resources/ResourcesFixture.h"
#include "host/scenes/MainScene.h"
#include "host/scenes/SceneLuaBridge.h"
#include "host/scenes/SceneRoot.h"
#include "host/scenes/ScenesManager.h"
#include "host/script/LuaHostFixture.h"

// The start-up scene's controller here: it puts an object made from a
// bundle's template into its scene, as the loading screen does.
struct BootWithPrefab : SceneBase {
    // Parenting the loaded object to the controller's object ties its life to the scene. The
    // bundle test at the end depends on this: once the scene goes, nothing made from the bundle is
    // left.
    void OnInit() override {
        if (auto* obj = ResourceManager::Instance()->LoadGameObject("Prefabs/Boot/Screen"))
            obj->SetParent(gameObject());
    }
};

namespace {

// Each hook appends one string to the global events table. select('#', ...) also counts nil
// arguments, and tostring is needed because table.concat rejects booleans. Without extra arguments
// the last colon is left out, so a call reads "call:MainScene:UpdatePerSecond".
const velto_test::Scripts kRecorder = {{"Lua/GameLogic/Main.lua", R"(
events = {}
local function note(s) events[#events + 1] = s end
function beforeSceneLoad(n) note('before:' .. n) end
function afterSceneLoad(n) note('after:' .. n) end
function onSceneActive(n) note('active:' .. n) end
function SceneLuaBridgeCall(n, e, ...)
  local rest = {...}
  for i = 1, select('#', ...) do rest[i] = tostring(rest[i]) end
  note('call:' .. n .. ':' .. e .. (#rest > 0 and (':' .. table.concat(rest, ',')) or ''))
end
function Main() end
)"}};

// The entry name is the lower-case form of the path BootWithPrefab asks for, below the
// assets/standaloneresources folder. The bundle itself is stored as prefabs/boot.xab, after the
// folder.
std::string PrefabBundle() {
    engine::BundleWriter w;
    w.Add("assets/standaloneresources/prefabs/boot/screen", engine::AssetKind::Template,
          velto_test::CompiledTemplate(velto_test::TemplateJson("Screen", "boot")));
    return w.Serialize();
}

struct SceneEventsLuaTest : ::testing::Test, velto_test::LuaHostFixture {
    SceneEventsLuaTest() : LuaHostFixture(kRecorder, {{"prefabs/boot.xab", PrefabBundle()}}) {
        velto_test::RegisterTag();
        // The maker has to be set before the Initialize scene is loaded, because SceneRoot uses it
        // then to create the controller. Binding and starting the scripts come last, once the
        // manager exists.
        SceneRoot::SetControllerMaker(SceneID::Initialize, [](engine::GameObject& o) -> SceneBase* {
            return o.AddComponent<BootWithPrefab>();
        });
        ScenesManager::RegisterEngineScenes(world);
        manager = ScenesManager::Create();
        host().BindLuaInfo();
        EXPECT_TRUE(host().StartScripts());
    }
    // The controller makers are static and would carry over into the next test, so they are reset
    // along with the manager.
    ~SceneEventsLuaTest() override {
        if (auto* m = ScenesManager::Instance()) m->Terminate();
        SceneRoot::ResetControllerMakers();
    }
    // A switch counts as complete when no next scene is pending and no load is in progress, with
    // 20 frames as the limit. A failed ASSERT here leaves only this helper; the calling test goes
    // on.
    void SwitchTo(SceneID id) {
        manager->SetNextScene(id);
        for (int i = 0; i < 20 && (manager->NextSceneID() != SceneID::NULL_ || manager->GetLoadingProgress()); ++i)
            Step(0.02);
        ASSERT_EQ(manager->CurrSceneID(), id);
    }
    // Reading also empties the list, so each expected string covers just what happened since the
    // previous call.
    std::string Events() {
        std::string out = Eval<std::string>("table.concat(events, ' ')");
        Lua("events = {}");
        return out;
    }
    ScenesManager* manager = nullptr;
};

TEST_F(SceneEventsLuaTest, SwitchTellsLuaEachStepWithTheControllerClassName) {
    world.LoadScene("Initialize");
    Step(0.02);
    EXPECT_EQ(Events(), "before:BootWithPrefab after:BootWithPrefab active:BootWithPrefab");
    SwitchTo(SceneID::Main);
    EXPECT_EQ(Events(), "before:MainScene after:MainScene active:MainScene");
    EXPECT_TRUE(Eval<bool>("g_SceneManager.CurrSceneID == SceneID.Main"));
    EXPECT_TRUE(Eval<bool>("g_SceneManager.CurrentScene.ClassName == 'MainScene'"));

    // The scene's bridge: its events, the per-second call, and unloading.
    Lua("bridge = g_SceneManager.CurrentScene:GetSceneLuaBridge() bridge:Invoke('Custom', 1, 'a', true)");
    // The number and the boolean arrive as text, joined by commas after the scene and event names.
    EXPECT_EQ(Events(), "call:MainScene:Custom:1,a,true");
    Lua("bridge.EnabledUpdatePerSecond = true");
    // 50 frames of 0.02 seconds make one second, hence exactly one call.
    Step(0.02, 50);
    EXPECT_EQ(Events(), "call:MainScene:UpdatePerSecond");
    SwitchTo(SceneID::Initialize);
    // The old scene's bridge hears of the unload before the new controller gets its first event.
    EXPECT_EQ(Events(), "call:MainScene:OnSceneUnload before:BootWithPrefab after:BootWithPrefab active:BootWithPrefab");
}

TEST_F(SceneEventsLuaTest, LuaCanSwitchScenesAndSeeTheState) {
    world.LoadScene("Initialize");
    Step(0.02);
    Lua("g_SceneManager:SetNextScene(SceneID.Main)");
    EXPECT_TRUE(Eval<bool>("g_SceneManager.NextSceneID == SceneID.Main and g_SceneManager.LastSceneID == SceneID.Initialize"));
    // Holds the switch open: the engine's load finishes within the ten frames, but the script's
    // half is missing, so the percentage stops at 50.
    Lua("g_SceneManager.LoadingOver = false");
    Step(0.02, 10);
    EXPECT_EQ(Eval<int>("g_SceneManager:GetLoadingProcess()"), 50);
    // 3 of 3 completes the script's half, and the next frame finishes the switch.
    Lua("g_SceneManager:UpdateLoadingState(3, 3)");
    Step(0.02);
    EXPECT_TRUE(Eval<bool>("g_SceneManager.NextSceneID == SceneID.NULL"));
    Lua("g_SceneManager.SpecailCameraPath = 'cam'");
    // Reading the path clears it, so the second read in the same expression adds nothing after the
    // bar.
    EXPECT_EQ(Eval<std::string>("g_SceneManager.SpecailCameraPath .. '|' .. g_SceneManager.SpecailCameraPath"), "cam|");
}

// The scene table's rows and the load in progress are Lua classes; a
// script holding the load sees it finish.
TEST_F(SceneEventsLuaTest, LuaReadsTheSceneRowsAndTheLoadInProgress) {
    world.LoadScene("Initialize");
    Step(0.02);
    EXPECT_EQ(Eval<std::string>("g_SceneManager:GetSceneData(SceneID.Main).SceneName"), "MainScene");
    EXPECT_TRUE(Eval<bool>("g_SceneManager:GetSceneData(SceneID.Initialize).CurrentSceneID == SceneID.Initialize"));
    EXPECT_FALSE(Eval<bool>("g_SceneManager:GetSceneData(SceneID.Main).LoadSync"));
    EXPECT_TRUE(Eval<bool>("g_SceneManager:GetSceneData(SceneID.Initialize)._SceneContentRoot == g_SceneManager.CurrentScene"));
    EXPECT_TRUE(Eval<bool>("g_SceneManager:GetLoadingProgress() == nil"));
    // With LoadingOver false the manager keeps the finished load, which gives the script time to
    // look at it before and after it is done.
    Lua("g_SceneManager.LoadingOver = false g_SceneManager:SetNextScene(SceneID.Main)");
    Step(0.02);
    Lua("op = g_SceneManager:GetLoadingProgress()");
    EXPECT_TRUE(Eval<bool>("op ~= nil and op.progress >= 0 and op.progress <= 1"));
    Step(0.02, 10);
    EXPECT_TRUE(Eval<bool>("op.isDone and op.progress == 1"));
    Lua("g_SceneManager.LoadingOver = true");
    Step(0.02);
    // The manager has let go of the load, yet the script's own reference still answers.
    EXPECT_TRUE(Eval<bool>("g_SceneManager:GetLoadingProgress() == nil and op.isDone"));
}

// SetBlur: without a camera control nothing happens; with one, its camera
// (the arm's first child) gets the blur, switched in and out.
TEST_F(SceneEventsLuaTest, SetBlurReachesTheCameraControlsCamera) {
    world.LoadScene("Initialize");
    Step(0.02);
    // No camera control is set yet, so this call only has to pass without an error.
    Lua("g_SceneManager:SetBlur(true)");
    SceneBase* scene = manager->CurrentScene();
    ASSERT_NE(scene, nullptr);
    auto* arm = world.CreateObject("Arm", scene->gameObject());
    auto* cam = world.CreateObject("Camera", arm);
    cam->AddComponent<engine::Camera>();
    auto* control = scene->gameObject()->AddComponent<VeltoEngine::CameraControl>();
    // SetBlur finds the camera through this reference, so the arm must already have the camera as
    // its first child.
    control->cameraAxisT = arm->transform()->RefAs<engine::Transform>();
    scene->SceneCameraControl = control->RefAs<engine::Component>();
    Lua("g_SceneManager:SetBlur(true)");
    ASSERT_NE(cam->GetComponent<SceneBlur>(), nullptr);
    EXPECT_TRUE(cam->GetComponent<SceneBlur>()->enabled());
    Lua("g_SceneManager:SetBlur(false)");
    // Switching off disables the component but leaves it on the camera.
    EXPECT_FALSE(cam->GetComponent<SceneBlur>()->enabled());
}

// Once the main scene has loaded, the bundle whose objects went with the
// start-up scene is closed; while they live it stays open.
TEST_F(SceneEventsLuaTest, MainSceneClosesBundlesOfTheStartupScene) {
    world.LoadScene("Initialize");
    Step(0.02);
    ResourceManager& rm = *ResourceManager::Instance();
    // The bundle was opened when the start-up controller loaded its object.
    ASSERT_NE(rm.GetAssetBundleData("prefabs/boot.xab"), nullptr);
    // An explicit pass while that object is alive must not close the bundle.
    rm.RemoveAllUnusedAssets();
    EXPECT_NE(rm.GetAssetBundleData("prefabs/boot.xab"), nullptr);
    SwitchTo(SceneID::Main);
    // The test does not ask for a second pass, so the switch to the main scene must have run one
    // itself.
    EXPECT_EQ(rm.GetAssetBundleData("prefabs/boot.xab"), nullptr);
}

}  // namespace
