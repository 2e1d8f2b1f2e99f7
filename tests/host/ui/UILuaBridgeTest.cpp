#include "host/ui/UILuaBridge.h"

#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "host/script/LuaHostFixture.h"

namespace {

const velto_test::Scripts kPanelScript = {{"Lua/GameLogic/Main.lua", R"(
heard = {}
function UILuaBridgeInvoke(bridge, event, ...)
  heard[#heard + 1] = event .. ':' .. tostring(bridge == panelBridge) .. ':' .. table.concat({...}, ',')
end
function Main() end
)"}};

struct UILuaBridgeTest : ::testing::Test, velto_test::LuaHostFixture {
    UILuaBridgeTest() : LuaHostFixture(kPanelScript) {
        EXPECT_TRUE(host().StartScripts());
        panel = world.CreateObject("Panel");
        panel->ReplaceTransform<engine::RectTransform>();
        bridge = panel->AddComponent<UILuaBridge>();
        state().SetGlobal("panelBridge", bridge);
    }
    engine::GameObject* Child(const char* path) {
        auto* o = world.CreateObject(path, panel);
        o->ReplaceTransform<engine::RectTransform>();
        return o;
    }
    std::string Heard() {
        std::string s = Eval<std::string>("table.concat(heard, ' ')");
        Lua("heard = {}");
        return s;
    }
    engine::GameObject* panel = nullptr;
    UILuaBridge* bridge = nullptr;
};

TEST_F(UILuaBridgeTest, MainComponentFollowsTheKindOrderNotTheComponentOrder) {
    auto* both = Child("Both");
    both->AddComponent<engine::Image>();
    auto* button = both->AddComponent<engine::Button>();
    EXPECT_EQ(bridge->GetMainComponent("Both"), button);
    auto* layoutOnly = Child("Layout");
    layoutOnly->AddComponent<engine::LayoutElement>();
    EXPECT_EQ(bridge->GetMainComponent("Layout"), layoutOnly->transform());
    EXPECT_EQ(bridge->GetMainComponent("No/Such"), nullptr);
    EXPECT_TRUE(log.Contains("没有找到No/Such"));
    // From Lua too: the button comes as a Button.
    EXPECT_TRUE(Eval<bool>("panelBridge:GetMainComponent('Both').typeName == 'Button'"));
}

TEST_F(UILuaBridgeTest, PanelEventsReachLuaWithTheBridge) {
    bridge->Invoke("Custom", 1, "two");
    bridge->close();
    EXPECT_EQ(Heard(), "Custom:true:1,two close:true:");
    bridge->EnabledUpdate = true;
    Step(0.02);
    bridge->EnabledUpdate = false;
    EXPECT_EQ(Heard(), "Update:true:");
    Lua("panelBridge.EnabledUpdatePerSecond = true");
    Step(0.02, 50);
    EXPECT_EQ(Heard(), "UpdatePerSecond:true:");
    Lua("panelBridge:Invoke('FromLua', 3)");
    EXPECT_EQ(Heard(), "FromLua:true:3");
}

TEST_F(UILuaBridgeTest, DelayedCallsFromLuaPairWithTheirOwner) {
    Lua("owner = {} calls = 0 "
        "panelBridge:DelayCall(0.1, function() calls = calls + 1 end, owner) "
        "panelBridge:DelayCall(0.2, function() calls = calls + 10 end, owner) "
        "panelBridge:DelayCall(0.1, function() calls = calls + 100 end) "
        "panelBridge:StopDelayCall()");
    EXPECT_EQ(bridge->DelayCallCount(), 1u);
    Step(0.05, 6);
    EXPECT_EQ(Eval<int>("calls"), 10);
}

}  // namespace
