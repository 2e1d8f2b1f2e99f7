/*
 * Exercises small screen-related components, from a plain size calculation to pixels captured from
 * a presented frame. Most tests add one component to a fresh object, run frames where its work is
 * timed, and read the changed neighbour: a rectangle, a text or an image. Screen size and gesture
 * settings are shared state, so they are put back after use.
 */
#include "host/effects/ScreenComponents.h"

#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/TouchGestures.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

TEST(UIMaskLayerTest, MaskSizesForScreenShapes) {
    struct Case { int w, h, mw, mh; };
    // The sizes keep 1024 x 768 as the minimum and extend one side to match the screen's shape.
    // For 1920 x 1080 the width is 768 x 1920 / 1080 = 1365.33, giving 1365; for 768 x 1024 the
    // height grows to 1365 instead.
    const Case cases[] = {
        {1920, 1080, 1365, 768},  // 16:9
        {1136, 640, 1363, 768},
        {768, 1024, 1024, 1365},  // 3:4 portrait
        {1024, 768, 1024, 768},   // 4:3
        {2048, 1536, 1024, 768},
        {1136, 0, 1024, 768},     // height 0: guarded
        {0, 0, 1024, 768},
    };
    for (const Case& c : cases) {
        const glm::ivec2 s = UIMaskLayer::MaskSize(c.w, c.h);
        EXPECT_EQ(s.x, c.mw) << c.w << "x" << c.h;
        EXPECT_EQ(s.y, c.mh) << c.w << "x" << c.h;
    }
}

struct ScreenComponentsTest : ::testing::Test, velto_test::EngineFixture {
    ~ScreenComponentsTest() override { engine::Input::Reset(); }
};

TEST_F(ScreenComponentsTest, TheMaskLayerSizesItsRectangleOnItsFirstFrame) {
    engine::Input::SetScreenSize(1920, 1080);
    auto* o = world.CreateObject("mask");
    auto* rt = o->ReplaceTransform<engine::RectTransform>();
    // Position and scale start away from their defaults so that the reset shows.
    rt->SetAnchoredPosition({30, 40});
    rt->localScale = {2, 2, 2};
    o->AddComponent<UIMaskLayer>();
    Step(0.02);
    EXPECT_EQ(rt->sizeDelta(), glm::vec2(1365, 768));
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(0, 0));
    EXPECT_EQ(rt->localScale, glm::vec3(1));
}

TEST_F(ScreenComponentsTest, TheFrameCounterUpdatesAtMostTwiceASecond) {
    auto* o = world.CreateObject("fps");
    auto* text = o->AddComponent<engine::Text>();
    auto* meter = o->AddComponent<FPSMeter>();
    int changes = 0;
    // Read before the first step, so the first restart is counted too.
    int cycle = meter->m_cycleStartFrame;
    for (int i = 0; i < 100; ++i) {  // 2 s at 50 frames a second
        Step(0.02);
        if (meter->m_cycleStartFrame != cycle) {
            ++changes;  // the text was written and the cycle restarted
            cycle = meter->m_cycleStartFrame;
        }
    }
    const std::string last = text->text();
    // Two seconds hold at most four half-second cycles of 25 frames. If a cycle takes 26 frames,
    // only three fit into 100, hence the lower bound.
    EXPECT_LE(changes, 4);
    EXPECT_GE(changes, 3);
    EXPECT_EQ(last, "50 fps");
}

TEST_F(ScreenComponentsTest, TheIrregularButtonLetsNearlyClearPixelsThrough) {
    auto* o = world.CreateObject("button");
    auto* img = o->AddComponent<engine::Image>();
    o->AddComponent<IrregularButton>();
    Step(0.02);
    EXPECT_FLOAT_EQ(img->alphaHitTestMinimumThreshold, 0.1f);
}

TEST_F(ScreenComponentsTest, UICompatibilityLetsGesturesStartOverTheInterface) {
    auto* c = world.CreateObject("compat")->AddComponent<UICompatibility>();
    auto& settings = engine::TouchGestures::Shared().settings;
    // The settings object is shared, so its value is saved here and written back at the end. A
    // failed EXPECT does not leave the test, so the restoring line still runs.
    const bool before = settings.gesturesOverUI;
    c->SetCompatibility(true);
    EXPECT_TRUE(settings.gesturesOverUI);
    c->SetCompatibility(false);
    EXPECT_FALSE(settings.gesturesOverUI);
    settings.gesturesOverUI = before;
}

// The capture reads the presented frame: the platform's clear colour, with
// a rectangle clipped to the screen and to the texture.
TEST_F(ScreenComponentsTest, ACaptureCopiesScreenPixelsClippedToScreenAndTexture) {
    engine::Platform platform{engine, {.width = 64, .height = 48}};
    platform.SetClearColor({10, 200, 30, 255});
    // A frame has to be presented first, as the capture reads its pixels.
    platform.RenderFrame();
    auto* shot = world.CreateObject("shot")->AddComponent<ScreenShot>();
    auto tex = engine::Texture::Create(16, 16, engine::Color::Clear());
    // The rectangle spans x 56 to 76 and y 40 to 60, but the screen ends at 64 and 48. The 8 x 8
    // part lands at the texture's origin, so (7, 7) is its last pixel and (8, 8) keeps its clear
    // colour.
    EXPECT_EQ(shot->CaptureScreenshot2(tex, engine::Rect(56, 40, 20, 20)), tex);  // 8 x 8 inside the screen
    EXPECT_EQ(tex->GetPixel(0, 0), engine::Color::FromBytes(10, 200, 30, 255));
    EXPECT_EQ(tex->GetPixel(7, 7), engine::Color::FromBytes(10, 200, 30, 255));
    EXPECT_EQ(tex->GetPixel(8, 8), engine::Color::Clear());
    // Here the texture is the smaller side: of a 64 x 48 region only 2 x 2 pixels fit.
    auto small = engine::Texture::Create(2, 2, engine::Color::Clear());
    shot->CaptureScreenshot2(small, engine::Rect(0, 0, 64, 48));
    EXPECT_EQ(small->GetPixel(1, 1), engine::Color::FromBytes(10, 200, 30, 255));
    // A null texture gives null back.
    EXPECT_EQ(shot->CaptureScreenshot2(nullptr, engine::Rect(0, 0, 4, 4)), nullptr);
}

}  // namespace
