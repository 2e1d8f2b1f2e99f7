/*
 * Draws a small scene through SDL's software renderer into a surface in memory and checks the
 * selection outline by reading pixels back. Frame() renders the world, then At() and EdgeX() look
 * at the result. The grey levels carry the meaning: 20 is the cube, 60 the background, and
 * anything clearly brighter is the ring. Other tests compare materials and the silhouette image
 * across frames, disabling and changes of size.
 */
#include "host/input/SelectObject.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UIRenderer.h"
#include "host/input/OutlineRig.h"

namespace {

constexpr int kW = 160, kH = 120;
constexpr int kSelected = 8;  // the layer only the outline camera sees

// A scene camera with the outline, an outline camera that sees only the
// selected layer, a grey background and one dark cube on that layer.
struct SelectObjectTest : ::testing::Test, velto_test::EngineFixture {
    // These three members are initialised in the order they are declared, and each needs the one
    // before it: the renderer draws into the surface, and the device uses the renderer.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::unique_ptr<engine::RenderDevice> device = std::make_unique<engine::RenderDevice>(renderer);
    engine::Camera* cam = nullptr;
    engine::Camera* outlineCam = nullptr;
    SelectObject* sel = nullptr;

    SelectObjectTest() {
        engine::Input::SetScreenSize(kW, kH);
        auto* c = world.CreateObject("SceneCamera");
        c->transform()->localPosition = {0, 0, -10};
        cam = c->AddComponent<engine::Camera>();
        cam->backgroundColor = engine::Color::FromBytes(60, 60, 60, 255);
        const velto_test::OutlineRig rig = velto_test::AddOutline(world, c, kSelected);
        outlineCam = rig.camera;
        sel = rig.select;
        auto* cube = world.CreateObject("Selected");
        cube->layer = kSelected;
        cube->transform()->localScale = {3, 3, 3};
        auto* r = cube->AddComponent<engine::MeshRenderer>();
        r->mesh = engine::Mesh::Cube();
        r->color = engine::Color::FromBytes(20, 20, 20, 255);
        // Unlit, so the cube's pixels keep exactly the value 20 that EdgeX() searches for.
        r->lit = false;
        Step(0.02);
    }
    // Taken down in the reverse order of creation, since the device uses the renderer and the
    // renderer the surface. The render textures and the input state are shared statics, so they
    // are cleared for the next test.
    ~SelectObjectTest() override {
        device.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        engine::RenderTexture::ReleaseAll();
        engine::Input::Reset();
    }
    void Frame() { engine::UIRenderer::RenderScreen(*device, world, engine::Color::Black()); }
    SDL_Color At(int x, int yUp) const {
        // The surface stores its top row first while yUp counts from the bottom, so yUp 0 reads
        // row 119. Rows are pitch bytes apart and each pixel takes 4 bytes, in the order r, g, b,
        // a.
        const uint8_t* p = static_cast<const uint8_t*>(surface->pixels) + (kH - 1 - yUp) * surface->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // The cube's right edge on the screen, along the middle row.
    int EdgeX() const {
        // Walks right from the centre column, 80, to the first pixel that is not the cube's. With
        // no cube drawn it would return 80 at once, which is why the ring test asks for more than
        // that. -1 means the cube's colour reaches the border.
        for (int x = kW / 2; x < kW; ++x)
            if (At(x, kH / 2).r != 20) return x;
        return -1;
    }
};

TEST_F(SelectObjectTest, IterationsAndSpreadAreClampedEveryFrameAndStoredBack) {
    sel->Iterations = 20;
    sel->Spread = 0.1f;
    Frame();
    // The frame writes the limited values back into the public fields. The ranges seen here are 0
    // to 15 for Iterations and 0.5 to 6 for Spread.
    EXPECT_EQ(sel->Iterations, 15);
    EXPECT_FLOAT_EQ(sel->Spread, 0.5f);
    Frame();
    EXPECT_EQ(sel->Iterations, 15);
    // With Spread at 0.5, each further index moves the taps out by another 0.5.
    EXPECT_FLOAT_EQ(sel->TapOffset(0), 0.5f);
    EXPECT_FLOAT_EQ(sel->TapOffset(1), 1.0f);
    EXPECT_FLOAT_EQ(sel->TapOffset(2), 1.5f);
    sel->Iterations = -3;
    sel->Spread = 9;
    Frame();
    EXPECT_EQ(sel->Iterations, 0);
    EXPECT_FLOAT_EQ(sel->Spread, 6.0f);
}

// The ring: brighter than the background just outside the cube, the cube
// itself and the far background unchanged.
TEST_F(SelectObjectTest, ARingIsAddedAroundTheSelectedObject) {
    sel->enabled();
    Frame();
    const int edge = EdgeX();
    ASSERT_GT(edge, kW / 2);
    const SDL_Color ring = At(edge + 1, kH / 2);
    // The margin of 20 over the background keeps a faint rounding difference from passing as a
    // ring.
    EXPECT_GT(ring.r, 60 + 20);
    EXPECT_EQ(ring.r, ring.g);  // the normal outline is white
    EXPECT_EQ(At(kW / 2, kH / 2).r, 20);       // inside: as drawn
    EXPECT_EQ(At(2, 2).r, 60);                 // far: as drawn
    ASSERT_TRUE(sel->OutLineTexture());
    EXPECT_EQ(sel->OutLineTexture()->width(), kW);
    EXPECT_EQ(outlineCam->targetTexture, sel->OutLineTexture());
    EXPECT_EQ(engine::RenderTexture::takenCount(), 0u);  // A and B went back

    sel->SetOutLineShader(1);
    Frame();
    const SDL_Color red = At(edge + 1, kH / 2);
    EXPECT_GT(red.r, 60 + 20);
    // The ring is added to the picture, so a red one raises only the red channel and leaves green
    // and blue at the background's 60.
    EXPECT_EQ(red.g, 60);
    EXPECT_EQ(red.b, 60);
}

TEST_F(SelectObjectTest, TheRedOutlineSurvivesADisableTheOtherMaterialsDoNot) {
    sel->SetOutLineShader(1);
    Frame();
    engine::Material* red = sel->OutLineMat();
    auto sil = sel->OutLineTexture();
    sel->SetEnabled(false);
    EXPECT_FALSE(sel->OutLineTexture());
    EXPECT_FALSE(outlineCam->targetTexture);  // let go before the image went
    sel->SetEnabled(true);
    // The same pointer as before the disable, so the red material was kept and not rebuilt.
    EXPECT_EQ(sel->OutLineMat(), red);
    Frame();
    EXPECT_NE(sel->OutLineTexture(), nullptr);

    sel->SetOutLineShader(0);
    engine::Material* normal = sel->OutLineMat();
    EXPECT_NE(normal, red);
    sel->SetEnabled(false);
    sel->SetEnabled(true);
    EXPECT_NE(sel->OutLineMat(), red);  // the normal one, made again
    // Compared with the current normal material and not with the earlier pointer, because a new
    // object may be given the address of a freed one.
    EXPECT_EQ(sel->OutLineMat(), sel->outterLineMat());
}

TEST_F(SelectObjectTest, TheSilhouetteIsMadeAgainWhenThePixelSizeChanges) {
    Frame();
    auto first = sel->OutLineTexture();
    Frame();
    EXPECT_EQ(sel->OutLineTexture(), first);
    // A quarter of the screen, so the silhouette has to shrink from 160 x 120 to 80 x 60.
    cam->rect = {0, 0, 0.5f, 0.5f};
    Frame();
    ASSERT_NE(sel->OutLineTexture(), first);
    EXPECT_EQ(sel->OutLineTexture()->width(), kW / 2);
    EXPECT_EQ(sel->OutLineTexture()->height(), kH / 2);
}

TEST_F(SelectObjectTest, WithoutTheOutlineCameraOrAShaderThePictureIsShownAsDrawn) {
    sel->outterLineCamera = {};
    Frame();
    EXPECT_FALSE(sel->OutLineTexture());
    // Measured on the picture without a ring. The cube does not move, so the same column also
    // serves the check after the shader is taken away.
    const int edge = EdgeX();
    EXPECT_EQ(At(edge + 1, kH / 2).r, 60);
    sel->outterLineCamera = outlineCam->RefAs<engine::Camera>();
    sel->compositeShader.reset();
    sel->SetEnabled(false);  // materials are made again on next use
    sel->SetEnabled(true);
    Frame();
    EXPECT_EQ(At(edge + 1, kH / 2).r, 60);
}

}  // namespace
