#include "host/ui/GuideMask.h"
#include "host/ui/ListTypes.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/bundle/ObjectTemplate.h"
#include "engine/input/Input.h"
#include "engine/input/TouchGestures.h"
#include "host/input/GestureRecognizer.h"
#include "engine/render/Camera.h"
#include "engine/render/ImagePass.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/PointerSource.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenSnapshot.h"
#include "host/core/BootFixture.h"
#include "host/input/CameraControl.h"
#include "host/input/TouchDispatcher.h"
#include "host/scenes/SceneRoot.h"
#include "host/scenes/ScenesManager.h"
#include "host/script/LuaHost.h"
#include "host/script/ScriptCallLog.h"
#include "host/ui/GuideObject.h"
#include "host/ui/UIEventListener.h"

namespace {

using engine::GameObject;
using engine::RectTransform;

struct GuideMaskTest : ::testing::Test, velto_test::BootFixture {
    GuideMaskTest() {
        engine::Input::Reset();
        inputHook = engine::Input::Attach(engine);
        engine::Input::SetScreenSize(800, 600);
        LuaHost::Create();
        calls.emplace(std::initializer_list<const char*>{"OnRequestGuide", "OnTriggerGuide", "OnCheckTriggerGuide",
                                                         "OnEndWeakGuide"});
        std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/demo/content/Common/Shaders/GuideMask.shader");
        std::stringstream text;
        text << in.rdbuf();
        auto shader = engine::Shader::Parse(text.str(), GuideMask::kShaderPath);
        if (shader) engine::Shader::Register(shader);
        canvas = world.CreateObject("Canvas");
        canvas->ReplaceTransform<RectTransform>()->SetSizeDelta({800, 600});
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        auto* es = world.CreateObject("EventSystem")->AddComponent<engine::EventSystem>();
        es->SetPointerSource(pointer);
        GuideObject::EnableGuide = true;
    }
    ~GuideMaskTest() override {
        GuideObject::EnableGuide = false;
        engine::Shader::ResetRegistry();
        if (auto* h = LuaHost::Instance()) h->Terminate();
        engine.RemoveHook(inputHook);
        engine::Input::Reset();
        engine::TouchGestures::Shared().Reset();
    }
    int inputHook = 0;
    // A centred box of a size at a position (canvas units = screen pixels;
    // the canvas centre is the screen's).
    RectTransform* Box(const std::string& name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
        auto* go = world.CreateObject(name, parent);
        auto* rt = go->ReplaceTransform<RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    GuideMask* MakeMask(glm::vec2 size = {800, 600}) {
        auto* go = world.CreateObject("Mask", canvas);
        go->ReplaceTransform<RectTransform>()->SetSizeDelta(size);
        auto* mask = go->AddComponent<GuideMask>();
        mask->SetColor(engine::Color(0, 0, 0, 0.75f));
        hole = Box("Hole", go, {0, 0}, {0, 0});
        return mask;
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (auto& c : calls->Calls())
            if (c.rfind(name + "(", 0) == 0) ++n;
        return n;
    }
    // A press and release at a screen point (y up), a frame each.
    void Tap(glm::vec2 at) {
        pointer->Press(0, at);
        engine::Input::InjectMouseButton(0, true, at);
        Step(0.02);
        pointer->Release(0);
        engine::Input::InjectMouseButton(0, false, at);
        Step(0.02);
    }

    std::shared_ptr<engine::ManualPointerSource> pointer = std::make_shared<engine::ManualPointerSource>();
    GameObject* canvas = nullptr;
    RectTransform* hole = nullptr;
    std::optional<velto_test::ScriptCallLog> calls;
};

TEST_F(GuideMaskTest, AGuideRequestsOnceAfterItsDelayAndAFrameOfStillness) {
    RectTransform* el = Box("Button", canvas, {0, 0}, {100, 40});
    auto* guide = el->gameObject()->AddComponent<UIGuideObject>();
    guide->delayTime = 0.5f;
    // It slides in for 1 s.
    for (int i = 0; i < 50; ++i) {
        el->SetAnchoredPosition({static_cast<float>(i), 0});
        Step(0.02);
    }
    EXPECT_EQ(Count("OnRequestGuide"), 0);
    Step(0.02, 3);
    EXPECT_EQ(Count("OnRequestGuide"), 1);
    Step(0.02, 50);
    EXPECT_EQ(Count("OnRequestGuide"), 1);
    guide->Reset();
    Step(0.02, 40);
    EXPECT_EQ(Count("OnRequestGuide"), 2);

    RectTransform* off = Box("Off", canvas, {0, 100}, {100, 40});
    auto* disabled = off->gameObject()->AddComponent<UIGuideObject>();
    disabled->triggerType = GuideTriggerType::Disable;
    Step(0.02, 20);
    EXPECT_EQ(Count("OnRequestGuide"), 2);  // a Disable guide never requests
}

TEST_F(GuideMaskTest, GuidesSwitchedOffFreezeEverything) {
    GuideObject::EnableGuide = false;
    RectTransform* el = Box("Button", canvas, {0, 0}, {100, 40});
    auto* guide = el->gameObject()->AddComponent<UIGuideObject>();
    Step(0.02, 20);
    guide->OnRequestGuide();
    guide->OnTriggerGuide();
    EXPECT_TRUE(calls->Calls().empty());
    GuideObject::EnableGuide = true;
    Step(0.02, 3);
    EXPECT_EQ(Count("OnRequestGuide"), 1);
}

TEST_F(GuideMaskTest, AHardGuideLiftsTheElementAndResetPutsItBack) {
    GuideMask* mask = MakeMask();
    mask->mIsHardGuide = true;
    RectTransform* list = Box("List", canvas, {0, 0}, {200, 300});
    auto* group = list->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
    Box("A", list->gameObject(), {0, 0}, {100, 40});
    RectTransform* el = Box("B", list->gameObject(), {0, 0}, {100, 40});
    Box("C", list->gameObject(), {0, 0}, {100, 40});
    Step(0.02);
    const glm::vec2 at = el->anchoredPosition();
    const glm::vec3 world = el->position();
    auto* guide = el->gameObject()->AddComponent<UIGuideObject>();
    mask->SetGuideObject(guide);
    EXPECT_EQ(el->gameObject()->parent(), mask->gameObject());
    EXPECT_NEAR(glm::distance(el->position(), world), 0.0f, 1e-3f);
    EXPECT_FALSE(group->enabled());
    EXPECT_EQ(mask->maskRect(), hole);  // the hole is not the lifted element
    mask->ResetMask();
    EXPECT_EQ(el->gameObject()->parent(), list->gameObject());
    EXPECT_EQ(el->GetSiblingIndex(), 1);
    EXPECT_EQ(el->anchoredPosition(), at);
    EXPECT_TRUE(group->enabled());
    EXPECT_FALSE(mask->uiGuideParent);
}

// Shown again while lifted: the first element goes home first. A dead
// parent destroys the element instead of leaving it on the mask.
TEST_F(GuideMaskTest, RetargetingResetsFirstAndADeadParentDestroysTheElement) {
    GuideMask* mask = MakeMask();
    mask->mIsHardGuide = true;
    RectTransform* p1 = Box("P1", canvas, {0, 0}, {200, 100});
    RectTransform* a = Box("A", p1->gameObject(), {10, 0}, {50, 20});
    RectTransform* b = Box("B", canvas, {0, 100}, {50, 20});
    mask->SetGuideObject(a->gameObject()->AddComponent<UIGuideObject>());
    mask->SetGuideObject(b->gameObject()->AddComponent<UIGuideObject>());
    EXPECT_EQ(a->gameObject()->parent(), p1->gameObject());
    EXPECT_EQ(b->gameObject()->parent(), mask->gameObject());
    EXPECT_EQ(a->anchoredPosition(), glm::vec2(10, 0));
    mask->ResetMask();
    RectTransform* p2 = Box("P2", canvas, {0, 0}, {200, 100});
    RectTransform* c = Box("C", p2->gameObject(), {0, 0}, {50, 20});
    mask->SetGuideObject(c->gameObject()->AddComponent<UIGuideObject>());
    world.DestroyImmediate(p2->gameObject());
    mask->ResetMask();
    Step(0.02);
    EXPECT_EQ(mask->gameObject()->children().size(), 1u);  // only the hole
}

TEST_F(GuideMaskTest, AChainedClickRunsTheOldHandlerThenTriggersOnce) {
    GuideMask* mask = MakeMask();
    mask->mIsHardGuide = true;
    RectTransform* el = Box("Button", canvas, {0, 0}, {100, 40});
    el->gameObject()->AddComponent<engine::Image>();
    auto* listener = UIEventListener::Get(el->gameObject());
    std::vector<std::string> order;
    listener->onClick = VoidDelegate([&](engine::PointerEventData&) { order.push_back("old"); });
    auto* guide = el->gameObject()->AddComponent<UIGuideObject>();
    Step(0.02, 3);
    mask->SetGuideObject(guide);
    Tap({400, 300});
    EXPECT_EQ(order, (std::vector<std::string>{"old"}));
    EXPECT_EQ(Count("OnTriggerGuide"), 1);
    Tap({400, 300});
    EXPECT_EQ(order, (std::vector<std::string>{"old", "old"}));  // the old handler is back in place
    EXPECT_EQ(Count("OnTriggerGuide"), 1);
    EXPECT_FALSE(guide->voidDelegateOld);
}

// A weak guide: a tap inside the element goes to it; a tap elsewhere ends
// the guide once ("OnEndWeakGuide" after the raycast) and the press passes
// through to what lies below.
TEST_F(GuideMaskTest, AWeakTapOutsideEndsTheGuideOnceAndPassesThrough) {
    RectTransform* below = Box("Below", canvas, {-300, -200}, {100, 100});
    below->gameObject()->AddComponent<engine::Image>();
    int belowPresses = 0;
    UIEventListener::Get(below->gameObject())->onDown = VoidDelegate([&](engine::PointerEventData&) { ++belowPresses; });
    GuideMask* mask = MakeMask();
    mask->mIsWeakGuide = true;
    RectTransform* el = Box("Target", canvas, {0, 0}, {100, 40});
    el->gameObject()->AddComponent<engine::Image>();
    auto* guide = el->gameObject()->AddComponent<UIGuideObject>();
    guide->triggerType = GuideTriggerType::Special;
    Step(0.02, 3);
    mask->SetGuideObject(guide);
    Tap({400, 300});  // inside the target
    EXPECT_EQ(Count("OnEndWeakGuide"), 0);
    EXPECT_TRUE(mask->mIsWeakGuide);
    Tap({100, 100});  // on the button below the mask
    EXPECT_EQ(Count("OnEndWeakGuide"), 1);
    EXPECT_FALSE(mask->mIsWeakGuide);
    EXPECT_EQ(belowPresses, 1);  // the press went through, after the guide ended
    Tap({100, 100});
    EXPECT_EQ(Count("OnEndWeakGuide"), 1);
}

TEST_F(GuideMaskTest, ANonWeakMaskCatchesEverythingButItsHole) {
    GuideMask* mask = MakeMask();
    Step(0.02);
    EXPECT_TRUE(mask->IsRaycastLocationValid({400, 300}, nullptr));  // a zero-size hole
    hole->SetSizeDelta({100, 100});
    EXPECT_FALSE(mask->IsRaycastLocationValid({400, 300}, nullptr));
    EXPECT_TRUE(mask->IsRaycastLocationValid({100, 300}, nullptr));
}

// The overlay is drawn by the guide mask pass: dark outside the hole,
// clear inside, its edges where the hole's are.
TEST_F(GuideMaskTest, TheHoleIsCutIntoTheOverlayImage) {
    GuideMask* mask = MakeMask({200, 100});
    hole->SetSizeDelta({40, 20});
    hole->SetAnchoredPosition({30, 10});  // x 110..150, y 50..70 from the bottom-left
    Step(0.02);
    mask->UpdateMask();
    Step(0.02);
    ASSERT_NE(mask->overlay(), nullptr);
    const engine::ImageView img(*mask->overlay());
    ASSERT_EQ(img.width, 200);
    ASSERT_EQ(img.height, 100);
    auto alphaAt = [&](int x, int yUp) { return img.At(x, 99 - yUp)[3]; };
    EXPECT_EQ(alphaAt(130, 60), 0);
    EXPECT_EQ(alphaAt(111, 51), 0);
    EXPECT_EQ(alphaAt(148, 68), 0);
    EXPECT_EQ(alphaAt(108, 60), 255);
    EXPECT_EQ(alphaAt(152, 60), 255);
    EXPECT_EQ(alphaAt(130, 48), 255);
    EXPECT_EQ(alphaAt(130, 72), 255);
    EXPECT_EQ(alphaAt(5, 5), 255);
    mask->ResetMask();
    Step(0.02);
    EXPECT_EQ(engine::ImageView(*mask->overlay()).At(100, 50)[3], 255);  // no hole left
}

// On screen: the panel shows through the hole, darkened around it, the
// hole's edges where the target's are.
TEST_F(GuideMaskTest, TheHoleShowsThePanelOnScreen) {
    auto* panel = Box("Panel", canvas, {0, 0}, {800, 600})->gameObject()->AddComponent<engine::Image>();
    panel->SetColor(engine::Color::FromBytes(200, 160, 40));
    GuideMask* mask = MakeMask();
    mask->SetColor(engine::Color(0, 0, 0, 0.75f));
    hole->SetSizeDelta({120, 60});
    hole->SetAnchoredPosition({-100, 50});  // x 240..360, y 320..380 from the bottom-left
    Step(0.02);
    mask->UpdateMask();
    Step(0.02);
    velto_test::ScreenSnapshot screen(800, 600);
    screen.Render(world, "guide-hole.png");
    const int r = 200 / 4, g = 160 / 4, b = 40 / 4;  // a quarter of the panel through 75 % black
    EXPECT_TRUE(velto_test::Is(screen.At(300, 350), 200, 160, 40, 3)) << "the hole's centre";
    for (auto [x, y] : {std::pair{242, 322}, {358, 322}, {242, 378}, {358, 378}})
        EXPECT_TRUE(velto_test::Is(screen.At(x, y), 200, 160, 40, 3)) << "just inside " << x << ", " << y;
    for (auto [x, y] : {std::pair{237, 350}, {363, 350}, {300, 317}, {300, 383}, {20, 20}, {780, 580}})
        EXPECT_TRUE(velto_test::Is(screen.At(x, y), r, g, b, 3)) << "outside " << x << ", " << y;
    mask->ResetMask();
    Step(0.02);
    screen.Render(world);
    EXPECT_TRUE(velto_test::Is(screen.At(300, 350), r, g, b, 3)) << "no hole after the reset";
}

TEST_F(GuideMaskTest, AMissingShaderIsLoggedAndTheMaskStillWorks) {
    engine::Shader::ResetRegistry();
    GuideMask* mask = MakeMask({0, 0});  // and a zero size divides nothing
    Step(0.02);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "GuideMask.shader is missing"));
    mask->UpdateMask();
    mask->ResetMask();
    Step(0.02);
    EXPECT_EQ(mask->overlay(), nullptr);
}

// An attack guide's target step places the finger at the end position
// and holds the camera; the reset lets it go.
TEST_F(GuideMaskTest, AnAttackGuidePlacesItsFingerAndHoldsTheCameraUntilReset) {
    GuideMask* mask = MakeMask();
    RectTransform* finger = Box("Finger", canvas, {50, 50}, {10, 10});
    mask->finger = finger->RefAs<RectTransform>();
    RectTransform* el = Box("Unit", canvas, {100, 0}, {60, 60});
    auto* attack = el->gameObject()->AddComponent<AttackGuideObject>();
    Step(0.02, 3);
    mask->SetGuideObject(attack);
    EXPECT_EQ(attack->maskObj(), mask);
    Step(0.02, 2);
    EXPECT_TRUE(attack->_initFingerPos);
    EXPECT_EQ(finger->anchoredPosition(), glm::vec2(0, 0));
    EXPECT_TRUE(mask->CameraLocked());
    EXPECT_EQ(mask->GetFingerPosition(), glm::vec3(0, 0, 0));
    mask->ResetMask();
    EXPECT_FALSE(mask->CameraLocked());
    attack->guideType = GuideType::UI;
    EXPECT_NEAR(mask->GetAttackGuideStartPos().x, 100, 1e-3);
}

// The same step on a real scene: its camera control, reached through the
// touch dispatcher as the recogniser's reports reach it, stops panning while
// the guide holds it and pans again once the guide lets go.
struct GuideTestScene : SceneBase {};

TEST_F(GuideMaskTest, AnAttackGuideStopsTheScenesCameraFromPanningUntilItEnds) {
    SceneRoot::SetControllerMaker(SceneID::Initialize,
                                  [](GameObject& o) -> SceneBase* { return o.AddComponent<GuideTestScene>(); });
    ScenesManager::RegisterEngineScenes(world);
    ScenesManager* manager = ScenesManager::Create();
    TouchDispatcher::Create();
    world.LoadScene("Initialize");
    Step(0.02);
    SceneBase* scene = manager->CurrentScene();
    ASSERT_NE(scene, nullptr);
    // The scene's load took the fixture's canvas with it: a new one.
    canvas = world.CreateObject("Canvas");
    canvas->ReplaceTransform<RectTransform>()->SetSizeDelta({800, 600});
    canvas->AddComponent<engine::Canvas>();
    auto* rig = world.CreateObject("Rig", scene->gameObject());
    auto* arm = world.CreateObject("Arm", rig);
    arm->transform()->localRotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(1, 0, 0));
    arm->transform()->localPosition = arm->transform()->localRotation * glm::vec3(0, 0, -50);
    auto* camObj = world.CreateObject("Camera", arm);
    camObj->tag = "MainCamera";
    camObj->AddComponent<engine::Camera>();
    auto* control = rig->AddComponent<VeltoEngine::CameraControl>();
    control->cameraAxisT = arm->transform()->RefAs<engine::Transform>();
    control->y = 45.0f;
    scene->SetSceneCameraControl(control);
    Step(0.02);
    // A one-finger drag of 100 px to the right, in five reports.
    auto drag = [&] {
        const glm::vec3 before = rig->transform()->position();
        engine::Gesture g;
        g.touchCount = 1;
        for (int i = 1; i <= 5; ++i) {
            g.position = {400.0f + 20.0f * static_cast<float>(i), 300.0f};
            g.deltaPosition = {20.0f, 0.0f};
            TouchDispatcher::Instance()->Dispatch(engine::GestureEvent::Swipe, g);
            Step(0.02);
        }
        return glm::length(rig->transform()->position() - before);
    };
    ASSERT_GT(drag(), 1.0f) << "the scene's camera pans before the guide";

    GuideMask* mask = MakeMask();
    mask->finger = Box("Finger", canvas, {50, 50}, {10, 10})->RefAs<RectTransform>();
    auto* attack = Box("Unit", canvas, {100, 0}, {60, 60})->gameObject()->AddComponent<AttackGuideObject>();
    Step(0.02, 3);
    mask->SetGuideObject(attack);
    Step(0.02, 2);
    EXPECT_FALSE(control->EnableControl);
    EXPECT_LT(drag(), 1e-4f) << "held by the guide";
    mask->ResetMask();
    EXPECT_TRUE(control->EnableControl);
    EXPECT_GT(drag(), 1.0f) << "given back by the reset";
    // A guide destroyed while it holds the camera gives it back too.
    mask->SetGuideObject(attack);
    attack->_initFingerPos = false;
    Step(0.02, 2);
    ASSERT_FALSE(control->EnableControl);
    world.DestroyImmediate(mask->gameObject());
    EXPECT_TRUE(control->EnableControl);
    EXPECT_GT(drag(), 1.0f);
    TouchDispatcher::Instance()->Terminate();
    manager->Terminate();
    SceneRoot::ResetControllerMakers();
}

// A weak scene guide: a tap inside the hole reaches the scene and 0.1 s
// later Lua is asked whether it hit; a tap outside ends the guide.
TEST_F(GuideMaskTest, AWeakSceneGuideLetsATapInsideTheHoleThroughAndAsksLuaLater) {
    world.CreateObject("Gestures")->AddComponent<GestureRecognizer>();
    GuideMask* mask = MakeMask();
    mask->mIsWeakGuide = true;
    mask->gameObject()->GetComponent<GuideMask>()->raycastTarget = true;
    auto* spot = world.CreateObject("Spot")->AddComponent<SceneGuideObject>();
    Step(0.02, 3);
    EXPECT_EQ(Count("OnRequestGuide"), 1);  // no stillness test for scene guides
    mask->SetGuideObject(spot);
    EXPECT_TRUE(spot->Listening());
    hole->SetSizeDelta(spot->size);  // no main camera here: the hole is placed by hand
    Step(0.02);
    engine::Input::InjectTouch(0, engine::TouchPhase::Began, {400, 300});
    engine::Input::InjectMouseButton(0, true, {400, 300});
    pointer->Press(0, {400, 300});
    Step(0.02);
    EXPECT_FALSE(mask->raycastTarget);  // the tap goes through to the scene
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, {400, 300});
    engine::Input::InjectMouseButton(0, false, {400, 300});
    pointer->Release(0);
    Step(0.02);
    const double tappedAt = engine.time().time;
    while (Count("OnCheckTriggerGuide") == 0 && engine.time().time < tappedAt + 1) Step(0.01);
    EXPECT_NEAR(engine.time().time - tappedAt, 0.1, 0.025);
    EXPECT_EQ(Count("OnEndWeakGuide"), 0);
    spot->OnTriggerGuide();
    EXPECT_FALSE(spot->Listening());
    EXPECT_EQ(Count("OnTriggerGuide"), 1);
    mask->ResetMask();
    EXPECT_TRUE(mask->raycastTarget);
    // Outside the hole: the guide ends.
    mask->mIsWeakGuide = true;
    hole->SetSizeDelta(spot->size);
    Tap({100, 100});
    EXPECT_EQ(Count("OnEndWeakGuide"), 1);
}

// A template gives the mask its shade as any graphic's colour.
TEST_F(GuideMaskTest, ATemplateTintsTheMask) {
    RegisterListTypes();
    engine::TemplateNode node;
    std::string why;
    ASSERT_TRUE(engine::ParseTemplate(nlohmann::json::parse(R"({"name": "Guide", "transform": {"type": "RectTransform"},
        "components": [{"type": "GuideMask", "color": [0, 0, 0, 0.72], "raycastTarget": false}]})"),
                                      node, &why))
        << why;
    engine::GameObject* made = engine::InstantiateTemplate(world, node, canvas);
    ASSERT_NE(made, nullptr);
    auto* mask = made->GetComponent<GuideMask>();
    ASSERT_NE(mask, nullptr);
    EXPECT_FLOAT_EQ(mask->color().a, 0.72f);
    EXPECT_FLOAT_EQ(mask->color().r, 0.0f);
    EXPECT_FALSE(mask->raycastTarget);
}

}  // namespace
