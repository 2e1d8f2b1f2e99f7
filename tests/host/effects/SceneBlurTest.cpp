/*
 * Checks a camera's blur at three levels: single image passes called directly on textures, the
 * timed growth of the blur size, and a whole frame drawn through the UI renderer. The fixture
 * supplies a camera carrying the component and runs one frame before each test body. The direct
 * tests pass their own source and destination, so they need no renderer. Half-black, half-white
 * images make softening measurable, and flat colours show whether a pass alters what it should
 * keep.
 */
#include "host/effects/SceneBlur.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>

#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/ImagePass.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/UIRenderer.h"

using engine::ImageView;
using engine::Texture;

namespace {

struct SceneBlurTest : ::testing::Test, velto_test::EngineFixture {
    SceneBlur* blur = nullptr;
    SceneBlurTest() {
        auto* cam = world.CreateObject("cam");
        cam->AddComponent<engine::Camera>();
        blur = cam->AddComponent<SceneBlur>();
        Step(0.02);
    }
    // Render textures are released through a static call, and this body runs before the fixture's
    // base destructors, so the world still exists at that point.
    ~SceneBlurTest() override { engine::RenderTexture::ReleaseAll(); }
    // Left half black, right half white.
    static std::shared_ptr<Texture> Edge(int w, int h) {
        auto t = Texture::Create(w, h, engine::Color::Black());
        for (int y = 0; y < h; ++y)
            for (int x = w / 2; x < w; ++x) t->SetPixel(x, y, engine::Color::White());
        return t;
    }
    // Sizes are compared first so that no row is read past its end. Rows are then compared one at
    // a time, at four bytes a pixel.
    static bool Same(const Texture& a, const Texture& b) {
        if (a.width() != b.width() || a.height() != b.height()) return false;
        for (int y = 0; y < a.height(); ++y)
            if (std::memcmp(ImageView(a).Row(y), ImageView(b).Row(y), static_cast<size_t>(a.width()) * 4) != 0) return false;
        return true;
    }
};

TEST_F(SceneBlurTest, SizeZeroCopiesAndSizeOneSoftensAnEdge) {
    ASSERT_TRUE(blur->material);
    EXPECT_EQ(blur->material->shader, "Custom/GaussianBlur");
    auto src = Edge(160, 96);
    auto dst = Texture::Create(160, 96);
    blur->BlurSize = 0;
    blur->OnRenderImage(src, dst);
    EXPECT_TRUE(Same(*src, *dst));
    blur->BlurSize = 1;
    blur->OnRenderImage(src, dst);
    // White starts at column 80, so column 78 was pure black in the source; a value between the
    // bounds means white has bled across the edge.
    const int nearEdge = ImageView(*dst).At(78, 40)[0];
    EXPECT_GT(nearEdge, 20);
    EXPECT_LT(nearEdge, 235);
    EXPECT_LT(ImageView(*dst).At(2, 40)[0], 10);    // far from the edge: as it was
    EXPECT_GT(ImageView(*dst).At(157, 40)[0], 245);
    EXPECT_FLOAT_EQ(blur->material->GetFloat("_blurSize"), 2.0f);  // the second round is wider
    // Each temporary image taken during the passes has to be handed back, or the count would grow
    // with the frames.
    EXPECT_EQ(engine::RenderTexture::takenCount(), 0u);
}

// Under 8 px the eighth is 0: the chain runs through a 1 x 1 image and the
// result still fills the destination.
TEST_F(SceneBlurTest, ATinySourceGoesThroughOnePixelAndComesBackWhole) {
    auto src = Texture::Create(4, 4, engine::Color::FromBytes(200, 100, 50, 255));
    // The destination starts clear, so a red of 200 in each pixel can only come from the pass.
    auto dst = Texture::Create(4, 4, engine::Color::Clear());
    blur->OnRenderImage(src, dst);
    EXPECT_EQ(dst->width(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(ImageView(*dst).At(x, y)[0], 200);
}

TEST_F(SceneBlurTest, AMissingShaderCopiesTheImageThrough) {
    blur->material = std::make_shared<engine::Material>("No/Such");
    // An edge rather than a flat colour, since a blurred flat image could pass for a copy.
    auto src = Edge(64, 64), dst = Texture::Create(64, 64);
    blur->OnRenderImage(src, dst);
    EXPECT_TRUE(Same(*src, *dst));
}

TEST_F(SceneBlurTest, BlurInGrowsOverHalfASecondAndBlurOutSwitchesOff) {
    blur->StartBlurIn();
    EXPECT_TRUE(blur->enabled());
    EXPECT_FLOAT_EQ(blur->BlurSize, 0.0f);
    // 12 steps are 0.24 s, about halfway; the 14 further on bring it to 0.52 s, just past the end
    // of the growth.
    Step(0.02, 12);
    EXPECT_GT(blur->BlurSize, 0.2f);  // part of the way, on the tween's ease
    EXPECT_LT(blur->BlurSize, 0.95f);
    Step(0.02, 14);
    EXPECT_FLOAT_EQ(blur->BlurSize, 1.0f);
    // A growth is started and cancelled with no frame between; had it kept running, the next 0.2 s
    // would have raised the size above 0.
    blur->StartBlurIn();
    blur->StartBlurOut();
    Step(0.02, 10);  // the growth stopped with it
    EXPECT_FALSE(blur->enabled());
    EXPECT_FLOAT_EQ(blur->BlurSize, 0.0f);
}

TEST_F(SceneBlurTest, TheFrameShowsTheBlurredScene) {
    engine::Input::SetScreenSize(160, 96);
    // The software renderer draws into this surface, so the frame can be read from memory. With
    // RGBA32 the first byte of a pixel is red on either byte order.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 160, 96, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        engine::RenderDevice device(renderer);
        auto* cam = blur->gameObject()->GetComponent<engine::Camera>();
        cam->rect = {0, 0, 0.5f, 1};  // the left half is the camera's, solid grey
        cam->backgroundColor = engine::Color::FromBytes(128, 128, 128, 255);
        engine::UIRenderer::RenderScreen(device, world, engine::Color::White());
        // Rows are pitch bytes apart, which may exceed width x 4. The camera covers columns 0 to
        // 79, so column 10 lies inside it and column 120 outside.
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + 40 * surface->pitch;
        EXPECT_NEAR(row[10 * 4], 128, 1);  // flat grey blurs to grey
        EXPECT_EQ(row[120 * 4], 255);      // outside the camera: untouched
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    engine::Input::Reset();
}

}  // namespace
