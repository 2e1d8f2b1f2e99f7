/*
 * Runs Lua snippets against the live dispatcher, a scene and a camera control, and compares what
 * scripts see with the state on the C++ side. Objects are made in C++, handed over as Lua globals,
 * and then changed or read by name.
 */
#include <gtest/gtest.h>

#include "host/script/glue/GlueFixture.h"
#include "engine/core/GameObject.h"
#include "host/input/CameraControl.h"
#include "host/input/TouchDispatcher.h"
#include "host/scenes/MainScene.h"

namespace {

struct TouchDispatcherLuaTest : velto_test::GlueFixture {
    TouchDispatcherLuaTest() { TouchDispatcher::Create(); }
    ~TouchDispatcherLuaTest() override {
        // The instance is looked up again and may be null, in case a test has already ended it.
        if (auto* d = TouchDispatcher::Instance()) d->Terminate();
    }
};

TEST_F(TouchDispatcherLuaTest, ScriptsRegisterListenersAndReadTheTime) {
    auto* a = engine::CurrentWorld().CreateObject("a")->AddComponent<TouchListener>();
    auto* scene = engine::CurrentWorld().CreateObject("s")->AddComponent<MainScene>();
    state.SetGlobal("a", a);
    state.SetGlobal("scene", scene);
    Run("TouchDispatcher.Instance:AddTouchListener(a, 5)\n"
        "TouchDispatcher.Instance:AddTouchListener(scene, 2000)\n"
        "TouchDispatcher.Instance.LastTouchEventTime = 12.5\n");
    const auto& list = TouchDispatcher::Instance()->touchListeners();
    ASSERT_EQ(list.size(), 2u);
    // The scene registered second but has priority 2000 against 5, so it leads the list.
    EXPECT_EQ(list[0].first.get(), scene);
    EXPECT_EQ(list[1].first.get(), a);
    EXPECT_EQ(Eval<double>("TouchDispatcher.Instance.LastTouchEventTime"), 12.5);
    Run("TouchDispatcher.Instance:RemoveTouchListener(scene)\n"
        "TouchDispatcher.Instance:RemoveTouchListener(nil)\n");
    EXPECT_EQ(TouchDispatcher::Instance()->touchListeners().size(), 1u);
}

TEST_F(TouchDispatcherLuaTest, HandlersAndTheCameraControlFromLua) {
    auto* scene = engine::CurrentWorld().CreateObject("s")->AddComponent<MainScene>();
    auto* rig = engine::CurrentWorld().CreateObject("Rig");
    auto* arm = engine::CurrentWorld().CreateObject("Arm", rig);
    // A length of 50, from sides of 30 and 40, which is the distance Lua reads below.
    arm->transform()->localPosition = {0, 30, -40};
    auto* cc = rig->AddComponent<VeltoEngine::CameraControl>();
    cc->cameraAxisT = arm->transform()->RefAs<engine::Transform>();
    // The control measures its arm on the first frame, so the step has to come before any script
    // reads Distance.
    Step(0.02);
    state.SetGlobal("scene", scene);
    state.SetGlobal("cc", cc);
    // A scene consumes drags; a gesture record is made and read from Lua.
    EXPECT_EQ(Eval<bool>("scene:On_Swipe(Gesture.New())"), true);
    EXPECT_EQ(Eval<bool>("scene:On_Pinch(Gesture.New())"), false);
    EXPECT_EQ(Eval<int>("Gesture.New().touchCount"), 1);
    EXPECT_EQ(Eval<double>("cc.Distance"), 50.0);
    Run("cc.Distance = 5\n"
        "cc:MoveTo({x = 3, y = 0, z = 4}, 0)\n"
        "cc.RotateAroundZero = true\n");
    // The setter behind the Lua property applies the same lower limit as a pinch, so 5 becomes 15.
    EXPECT_FLOAT_EQ(cc->Distance(), 15.0f);
    // No step is needed: a move with time 0 places the pivot during the call.
    EXPECT_EQ(rig->transform()->position(), glm::vec3(3, 0, 4));
    EXPECT_TRUE(cc->RotateAroundZero);
    // Angle 0 is the far end of the ellipse, the same z of 80 that the orbit test in C++ reaches.
    EXPECT_EQ(Eval<double>("cc:GetCameraAroundPosition(0).z"), 80.0);
}

}  // namespace
