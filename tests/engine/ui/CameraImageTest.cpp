// Camera images in the frame: image effects on a camera's object, cameras
// drawing into images, culling masks and replacement shaders. The frame is
// drawn as the platform draws it (UIRenderer::RenderScreen).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImagePass.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UIRenderer.h"

using namespace engine;

namespace {

// Inverts the red channel and records the order it ran in.
struct InvertRed : ImageEffect {
    // Not owned, and null means that nothing is recorded. Effects that share one log reveal their
    // order in it.
    std::vector<std::string>* log = nullptr;
    std::string tag;
    int preRenders = 0;
    void OnPreRender() override { ++preRenders; }
    void OnRenderImage(const std::shared_ptr<Texture>& src, const std::shared_ptr<Texture>& dst) override {
        // Recorded before the inversion, so the entry shows what the effect received, not what it
        // made of it.
        if (log) log->push_back(tag + ":" + std::to_string(ImageView(*src).At(0, 0)[0]));
        // The destination gets a full copy first; the loop then alters the red bytes in place and
        // leaves the other channels as copied.
        Graphics::Blit(src, dst);
        const ImageView v(*dst);
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x) v.At(x, y)[0] = static_cast<uint8_t>(255 - v.At(x, y)[0]);
        // The view writes straight into the pixels, so the texture has to be told that they
        // changed.
        dst->MarkModified();
    }
};

// Renders in software into an ordinary memory surface, so a test can read the finished pixels
// without a window. The members depend on each other in declaration order: the renderer draws to
// the surface and the device wraps the renderer.
struct CameraImageTest : ::testing::Test, velto_test::UiFixture {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 160, 120, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::unique_ptr<RenderDevice> device = std::make_unique<RenderDevice>(renderer);
    Camera* cam = nullptr;

    CameraImageTest() : UiFixture(160, 120) {
        auto* c = world.CreateObject("cam");
        // Ten units back on z, so cubes at the origin lie in view.
        c->transform()->localPosition = {0, 0, -10};
        cam = c->AddComponent<Camera>();
        cam->backgroundColor = Color::FromBytes(40, 40, 40, 255);
    }
    ~CameraImageTest() override {
        // Teardown runs against the order of creation, because the device uses the renderer and
        // the renderer uses the surface. The render textures are kept statically and are released
        // too, so that none carries over into the next test.
        device.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        RenderTexture::ReleaseAll();
    }
    MeshRenderer* Cube(const char* name, glm::vec3 at, Color c, int layer = 0) {
        auto* o = world.CreateObject(name);
        o->layer = layer;
        o->transform()->localPosition = at;
        o->transform()->localScale = {3, 3, 3};
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = Mesh::Cube();
        r->color = c;
        // Without lighting, the drawn pixel has the given colour itself, which lets tests compare
        // exact values.
        r->lit = false;
        return r;
    }
    SDL_Color Frame(int x, int yUp) {
        UIRenderer::RenderScreen(*device, world, Color::Black());
        // Callers count y from the bottom while surface rows run from the top, so y 0 reads row
        // 119. A row is pitch bytes long and a pixel is four bytes in the order red, green, blue,
        // alpha.
        const uint8_t* p = static_cast<const uint8_t*>(surface->pixels) + (119 - yUp) * surface->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_F(CameraImageTest, ImageEffectsChainInComponentOrderAndTheirResultIsTheFrame) {
    std::vector<std::string> log;
    auto* a = cam->gameObject()->AddComponent<InvertRed>();
    auto* b = cam->gameObject()->AddComponent<InvertRed>();
    a->log = b->log = &log;
    a->tag = "a";
    b->tag = "b";
    EXPECT_EQ(Frame(5, 5).r, 40);  // inverted twice
    // The background's 40 enters the first effect, 255 - 40 = 215 enters the second, and the
    // second brings it back to 40. This is checked before the next frame, which would append to
    // the same log.
    EXPECT_EQ(log, (std::vector<std::string>{"a:40", "b:215"}));
    EXPECT_EQ(a->preRenders, 1);
    b->SetEnabled(false);
    EXPECT_EQ(Frame(5, 5).r, 215);
    EXPECT_EQ(b->preRenders, 1);  // a disabled effect takes no part
    EXPECT_EQ(RenderTexture::takenCount(), 0u);  // every temporary image went back
}

TEST_F(CameraImageTest, ACameraWithATargetDrawsIntoItOnlyWhatItsMaskShows) {
    Cube("red", {0, 0, 0}, Color(1, 0, 0, 1), 0);
    Cube("green", {0, 0, 0}, Color(0, 1, 0, 1), 5);
    // The mask has one bit per layer. Both cubes stand in the same place, so the colour of the
    // centre pixel tells which layer was drawn.
    cam->cullingMask = 1u << 5;
    EXPECT_EQ(Frame(80, 60).g, 255);  // on screen: only layer 5
    auto target = RenderTexture::Create(40, 30);
    cam->targetTexture = target;
    cam->cullingMask = 1u;
    const SDL_Color screen = Frame(80, 60);
    // With a target set, the camera leaves the screen at the black passed to RenderScreen.
    EXPECT_EQ(screen.r, 0);  // not drawn on the screen any more
    EXPECT_EQ(screen.g, 0);
    EXPECT_EQ(target->GetPixel(20, 15), Color(1, 0, 0, 1));  // the red cube, in its image
    // The camera's size follows its target, 40 wide, and no longer the 160 of the screen.
    EXPECT_EQ(cam->pixelWidth(), 40);
}

TEST_F(CameraImageTest, ADisabledCameraRendersOnDemandThroughAReplacementShader) {
    Cube("solid", {0, 0, 0}, Color(0.2f, 0.3f, 0.4f, 1));
    auto* outline = world.CreateObject("outline")->AddComponent<Camera>();
    outline->transform()->localPosition = {0, 0, -10};
    outline->backgroundColor = Color::Clear();
    // Disabling takes the camera out of the frame, but direct calls to Render and RenderWithShader
    // still draw.
    outline->SetEnabled(false);
    auto sil = RenderTexture::Create(160, 120, 16);
    outline->targetTexture = sil;
    Frame(0, 0);
    EXPECT_EQ(sil->GetPixel(80, 60), Color::Clear());  // disabled: not drawn by the frame
    outline->RenderWithShader(Shader::Find("Custom/OutLineRed"), "");
    // Pure red comes from the replacement shader, as the cube's own colour is mostly blue.
    EXPECT_EQ(sil->GetPixel(80, 60), Color(1, 0, 0, 1));
    EXPECT_EQ(sil->GetPixel(2, 2), Color::Clear());
    outline->Render();  // no replacement: the object's own colour
    const Color c = sil->GetPixel(80, 60);
    // The tolerance covers rounding to 8 bits per channel.
    EXPECT_NEAR(c.b, 0.4f, 0.01f);
}

TEST_F(CameraImageTest, AScrollingMaterialShiftsTheDrawnTexture) {
    auto* canvas = MakeCanvas("canvas");
    auto* raw = Box("raw", canvas, {0, 0}, {160, 120})->AddComponent<RawImage>();
    // Two texels stretched over 160 pixels give each one 80, so x 20 lies in the red one. An
    // offset of 0.5 shifts by one texel and brings blue there.
    auto tex = Texture::Create(2, 1);
    tex->SetPixel(0, 0, Color(1, 0, 0, 1));
    tex->SetPixel(1, 0, Color(0, 0, 1, 1));
    raw->SetTexture(tex);
    EXPECT_EQ(Frame(20, 60).r, 255);
    raw->writableMaterial().SetMainTextureOffset({0.5f, 0});
    EXPECT_EQ(Frame(20, 60).b, 255);
}

TEST_F(CameraImageTest, AGraphicWrittenFirstGetsItsOwnMaterial) {
    auto* canvas = MakeCanvas("canvas");
    auto shared = std::make_shared<Material>("UI/Default");
    auto* a = Box("a", canvas, {0, 0}, {10, 10})->AddComponent<Image>();
    auto* b = Box("b", canvas, {0, 0}, {10, 10})->AddComponent<Image>();
    a->material = b->material = shared;
    // Asking for a writable material gives this graphic a private copy, so the other user of the
    // shared material is not affected.
    a->writableMaterial().SetFloat("_Cut", 1);
    EXPECT_EQ(b->material, shared);
    EXPECT_NE(a->material, shared);
    // The second argument is the fallback, so 0 shows that the write did not reach the shared
    // material.
    EXPECT_FLOAT_EQ(shared->GetFloat("_Cut", 0), 0);
    Material* first = &a->writableMaterial();
    // The copy is made once: later calls return the same object, so earlier changes are kept.
    EXPECT_EQ(first, &a->writableMaterial());
    EXPECT_TRUE(first->HasProperty("_MainTex"));
}

}  // namespace
