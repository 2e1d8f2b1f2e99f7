/*
 * Lets a script drive the touch dispatcher through its Lua binding, then checks the result on the
 * C++ side. The fixture creates the singleton before a test and terminates it afterwards, and
 * script and test reach the same one through Instance.
 */
#include <gtest/gtest.h>

#include "GlueFixture.h"
#include "engine/core/GameObject.h"
#include "host/input/TouchDispatcher.h"
#include "host/scenes/MainScene.h"

namespace {

struct TouchDispatcherLuaTest : velto_test::GlueFixture {
    TouchDispatcherLuaTest() { TouchDispatcher::Create(); }
    ~TouchDispatcherLuaTest() override {
        // A test may already have ended the dispatcher, in which case Instance gives null.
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
    // The larger number comes first whatever the order of adding: scene at 2000 was added after a
    // at 5.
    EXPECT_EQ(list[0].first.get(), scene);
    EXPECT_EQ(list[1].first.get(), a);
    EXPECT_EQ(Eval<double>("TouchDispatcher.Instance.LastTouchEventTime"), 12.5);
    Run("TouchDispatcher.Instance:RemoveTouchListener(scene)\n"
        "TouchDispatcher.Instance:RemoveTouchListener(nil)\n");
    EXPECT_EQ(TouchDispatcher::Instance()->touchListeners().size(), 1u);
}

}  // namespace
