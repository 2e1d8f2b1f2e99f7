/*
 * Checks how the UI layout table is read, merged and queried, and pins the layer numbers. Layout
 * XML reaches the UIManager from the writable folder, from a packaged bundle or directly as bytes,
 * and ends up as an ordered list of node paths and sprite names for each panel. Tests then ask for
 * a panel by name and look at its entries and at the captured error log.
 */
#include "host/scenes/UIManager.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "host/scenes/LayerManager.h"
#include "host/resources/ResourcesFixture.h"

namespace {

// Holds the special cases in one document: an empty node path, a repeated path, a missing image, a
// nested element, a panel without entries and a repeated panel.
const char* kLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<UILayout>
  <Panel name="MainPanel">
    <Image nodePath="" imgPath="common/bg"/>
    <Image nodePath="Top/Btn" imgPath="common/btn" pressedSprite="common/btn_down"/>
    <Image nodePath="Top/Btn" imgPath="common/other"/>
    <Image nodePath="Only" pressedSprite="common/p"><Deeper nodePath="ignored"/></Image>
  </Panel>
  <Panel name="Empty"/>
  <Panel name="Second"><Image nodePath="Top/Btn" imgPath="second/btn"/></Panel>
  <Panel name="MainPanel"><Image nodePath="Dup" imgPath="dup"/></Panel>
</UILayout>)";

struct UIManagerTest : ::testing::Test, velto_test::ResourcesFixture {
    UIManager& ui() { return *UIManager::Instance(); }
};

TEST_F(UIManagerTest, LayoutTableFromTheWritableFolder) {
    WriteData("2D/Gui/UILayout.xml", kLayout);
    ui().Load();
    const auto* main = ui().GetUIConfig("MainPanel");
    ASSERT_TRUE(main);
    // Four images are listed, but the repeated Top/Btn is dropped, and the nested Deeper element
    // is not read as an entry.
    ASSERT_EQ(main->size(), 3u);
    EXPECT_EQ((*main)[0].first, "");
    EXPECT_EQ((*main)[0].second.imgPath, "common/bg");
    EXPECT_EQ((*main)[1].second.imgPath, "common/btn");  // the first of a repeated node path
    EXPECT_EQ((*main)[1].second.pressedSprite, "common/btn_down");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "SameKey in UI MainPanel Top/Btn"));
    EXPECT_EQ((*main)[2].second.pressedSprite, "common/p");
    EXPECT_EQ((*main)[2].second.imgPath, "");
    EXPECT_EQ((*main)[2].second.disabledSprite, "");
    // The first of a repeated panel wins; a panel without entries has none.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "MainPanel"));
    EXPECT_FALSE(ui().GetUIConfig("Empty"));
    // Panel names are matched with their case.
    EXPECT_FALSE(ui().GetUIConfig("mainpanel"));
    ASSERT_TRUE(ui().GetUIConfig("Second"));
    EXPECT_EQ(ui().GetUIConfig("Second")->at(0).second.imgPath, "second/btn");
}

TEST_F(UIManagerTest, LayoutTableFromTheLayoutBundle) {
    engine::BundleWriter w;
    // The short element names work because only the nesting and the attributes count, not the
    // tags.
    w.Add("assets/standaloneresources/uilayout/uilayout.xml", engine::AssetKind::Text,
          R"(<r><p name="P"><i nodePath="A" imgPath="x"/></p></r>)");
    storage.WritePackage({{"uilayout.xab", w.Serialize()}});
    ui().Load();
    ASSERT_TRUE(ui().GetUIConfig("P"));
    EXPECT_EQ(ui().GetUIConfig("P")->at(0).second.imgPath, "x");
}

TEST_F(UIManagerTest, ABadOrMissingFileKeepsTheOldTable) {
    ASSERT_TRUE(ui().LoadFromBytes(kLayout));
    // The document is cut off, so parsing fails and the loaded table has to stay as it was.
    EXPECT_FALSE(ui().LoadFromBytes("<UILayout><Panel name=\"X\">"));
    ui().Load();  // no file at all
    EXPECT_TRUE(ui().GetUIConfig("MainPanel"));
    // A newer file replaces the panels it names and keeps the rest.
    ASSERT_TRUE(ui().LoadFromBytes(R"(<r><p name="Second"><i nodePath="N" imgPath="new"/></p></r>)"));
    EXPECT_EQ(ui().GetUIConfig("Second")->at(0).second.imgPath, "new");
    EXPECT_TRUE(ui().GetUIConfig("MainPanel"));
}

TEST(LayerManagerTest, NumbersAndMasks) {
    // A mask has one bit for each layer: 1 << 5 is 32 and 1 << 21 is 2097152. Combined masks add
    // up, so 768 is 512 + 256, and 2816 is that plus 2048.
    EXPECT_EQ(LayerManager::UI, 5);
    EXPECT_EQ(LayerManager::UIMask, 32);
    EXPECT_EQ(LayerManager::SkillShipMask, 2097152);
    EXPECT_EQ(LayerManager::AllAttackTargetMask, 768);
    EXPECT_EQ(LayerManager::ShipAllMask, 2816);
    EXPECT_EQ(LayerManager::WaterMask, 16);
}

}  // namespace
