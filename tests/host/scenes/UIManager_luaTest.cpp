/*
 * Loads a small UI layout from bytes and reads it back through Lua, by way of a global holding the
 * manager, then compares the layer constants Lua sees with fixed numbers and the host's own value.
 * The fixture creates the manager before it hands the instance to the Lua state.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/script/glue/GlueFixture.h"
#include "host/scenes/LayerManager.h"
#include "host/scenes/UIManager.h"

namespace {
struct UIManagerLuaTest : velto_test::GlueFixture {
    UIManagerLuaTest() {
        UIManager::Create();
        state.SetGlobal("ui", UIManager::Instance());
    }
    ~UIManagerLuaTest() override {
        if (auto* m = UIManager::Instance()) m->Terminate();
    }
};
}  // namespace

TEST_F(UIManagerLuaTest, PanelEntriesReadByNodePath) {
    ASSERT_TRUE(UIManager::Instance()->LoadFromBytes(
        "<UILayout><Panel name=\"Shop\">"
        "<Image nodePath=\"Top/Icon\" imgPath=\"common/icon\"/>"
        "<Image nodePath=\"\" pressedSprite=\"common/down\"/>"
        "</Panel></UILayout>"));
    EXPECT_EQ(Eval<std::string>("ui:GetUIConfig('Shop')['Top/Icon'].imgPath"), "common/icon");
    EXPECT_EQ(Eval<std::string>("ui:GetUIConfig('Shop')[''].pressedSprite"), "common/down");
    // An attribute the node leaves out reads as an empty string, whereas an unknown panel name
    // gives nil; names are case-sensitive.
    EXPECT_EQ(Eval<std::string>("ui:GetUIConfig('Shop')[''].imgPath"), "");
    EXPECT_EQ(Eval<std::string>("tostring(ui:GetUIConfig('shop'))"), "nil");
    EXPECT_EQ(Eval<std::string>("ui.UILayoutImages.Shop['Top/Icon'].imgPath"), "common/icon");
}

TEST_F(UIManagerLuaTest, LayerNumbersAreReadOnly) {
    EXPECT_EQ(Eval<int>("LayerManager.UI"), LayerManager::UI);
    // 2816 is 2048 + 512 + 256 and 768 is 512 + 256, so this mask contains every bit of the next.
    EXPECT_EQ(Eval<int>("LayerManager.ShipAllMask"), 2816);
    EXPECT_EQ(Eval<int>("LayerManager.AllAttackTargetMask"), 768);
    EXPECT_NE(RunError("LayerManager.UI = 3").find("read-only"), std::string::npos);
    EXPECT_EQ(LayerManager::UI, 5);
}
