/*
 * Runs a particle system in two ways: by stepping the engine and reading its play state and
 * counts, and by drawing one still red particle in software and reading single pixels back. The
 * drawing fixture renders into a 100 x 100 surface, and each pixel read draws the whole screen
 * anew first, so a changed renderer setting shows in the next read without a step between.
 * Expected positions are pixels counted from the lower-left corner.
 */
#include "engine/particles/ParticleSystem.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIRenderer.h"

using namespace engine;

namespace {

struct ParticleSystemTest : ::testing::Test, velto_test::EngineFixture {
    ParticleSystem* Make(float duration, float lifetime, bool loop) {
        auto* o = world.CreateObject("ps");
        auto* p = o->AddComponent<ParticleSystem>();
        p->duration = duration;
        p->startLifetime = lifetime;
        p->loop = loop;
        return p;
    }
};

TEST_F(ParticleSystemTest, AOneShotSystemEmitsForItsDurationThenItsParticlesDie) {
    auto* p = Make(1.0f, 0.5f, false);
    EXPECT_TRUE(p->isPlaying());  // plays on activation
    // Ten steps of 0.1 s use up the 1 s duration, while particles born in the last half second are
    // still alive.
    Step(0.1, 10);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_NEAR(static_cast<double>(p->emittedCount()), 10.0, 1.0);  // 10 a second
    EXPECT_GT(p->particleCount(), 0);
    // Another 0.6 s outlasts the 0.5 s lifetime of the last particle emitted, so the system must
    // now report itself stopped.
    Step(0.1, 6);
    EXPECT_TRUE(p->isStopped());
}

TEST_F(ParticleSystemTest, StopEndsTheEmissionAndPlayOnActivationStartsAgain) {
    auto* p = Make(1.0f, 2.0f, true);
    // 2 s is twice the duration, so still playing here can come only from the loop.
    Step(0.1, 20);
    EXPECT_TRUE(p->isPlaying());  // looping
    const uint64_t before = p->emittedCount();
    p->Stop();
    // Half a second is well under the 2 s lifetime, so the count must stand still while particles
    // remain.
    Step(0.1, 5);
    EXPECT_EQ(p->emittedCount(), before);
    EXPECT_GT(p->particleCount(), 0);  // the live ones live out
    p->gameObject()->SetActive(false);
    p->gameObject()->SetActive(true);
    EXPECT_TRUE(p->isPlaying());
    // The same switch off and on as above, but without playOnAwake it must not restart the stopped
    // system.
    p->playOnAwake = false;
    p->Stop();
    p->gameObject()->SetActive(false);
    p->gameObject()->SetActive(true);
    EXPECT_FALSE(p->isPlaying());
}

struct ParticleDrawTest : ::testing::Test, velto_test::EngineFixture {
    // The order of these three members matters: the renderer draws into the surface, and the
    // device is built on the renderer.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::unique_ptr<RenderDevice> device = std::make_unique<RenderDevice>(renderer);
    ParticleDrawTest() { Input::SetScreenSize(100, 100); }
    ~ParticleDrawTest() override {
        // Torn down in reverse. Left to its own destructor, the device would go after this body,
        // when its renderer is already destroyed.
        device.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        Input::Reset();
    }
    uint8_t Red(int x, int yUp) {
        UIRenderer::RenderScreen(*device, world, Color::Black());
        // Surface rows run down from the top, so yUp 0 is row 99. RGBA32 puts red in the first of
        // a pixel's four bytes.
        return static_cast<const uint8_t*>(surface->pixels)[(99 - yUp) * surface->pitch + x * 4];
    }
    // A still particle system with one big red particle at a point.
    ParticleSystemRenderer* Spark(GameObject* parent, glm::vec3 at, float size) {
        auto* o = world.CreateObject("spark", parent);
        o->transform()->localPosition = at;
        auto* p = o->AddComponent<ParticleSystem>();
        // No speed and no emission, so the one particle from Emit(1) stays put, and its lifetime
        // of 100 outlasts the test.
        p->startSpeed = 0;
        p->emissionRate = 0;
        p->startColor = Color(1, 0, 0, 1);
        p->startSize = size;
        p->startLifetime = 100;
        UIRenderer::UpdateCanvases(world);  // canvases placed, so the particle starts where it is
        p->Emit(1);
        return o->AddComponent<ParticleSystemRenderer>();
    }
};

TEST_F(ParticleDrawTest, ParticlesDrawThroughTheCameraWhileTheRendererIsEnabled) {
    auto* cam = world.CreateObject("cam")->AddComponent<Camera>();
    cam->transform()->localPosition = {0, 0, -10};
    cam->backgroundColor = Color::Black();
    // The origin lies straight ahead of the camera, so the particle covers the middle pixel (50,
    // 50), while (2, 2) near the corner shows the background.
    auto* r = Spark(nullptr, {0, 0, 0}, 2.0f);
    EXPECT_EQ(Red(50, 50), 255);
    EXPECT_EQ(Red(2, 2), 0);
    r->SetEnabled(false);
    EXPECT_EQ(Red(50, 50), 0);
}

// Under an overlay canvas, particles draw in that canvas's place among the
// canvases, whatever their renderer's own order: over their canvas's grey
// background (order 5), and under a canvas sorted higher (order 6: a blue
// box over the screen's lower-left, up to (55, 55)).
TEST_F(ParticleDrawTest, UnderAnOverlayCanvasParticlesDrawInThatCanvasPlace) {
    auto canvas = [&](int order) {
        auto* o = world.CreateObject("canvas");
        o->ReplaceTransform<RectTransform>();
        o->AddComponent<Canvas>()->sortingOrder = order;
        return o;
    };
    auto box = [&](GameObject* parent, glm::vec2 upTo, Color c) {
        auto* o = world.CreateObject("box", parent);
        auto* rt = o->ReplaceTransform<RectTransform>();
        // Anchors and pivot in the lower-left corner make upTo the box's upper-right corner in
        // screen pixels.
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta(upTo);
        o->AddComponent<Image>()->SetColor(c);
    };
    GameObject* own = canvas(5);
    box(own, {100, 100}, Color::FromBytes(90, 90, 90));
    auto* holder = world.CreateObject("holder", own);
    holder->ReplaceTransform<RectTransform>();
    // The centre is (50, 50), so a size of 20 covers 40 to 60 both ways: (57, 57) is in the spark
    // but past the blue box, (45, 45) is in both, and (80, 80) is in neither.
    auto* r = Spark(holder, {0, 0, 0}, 20.0f);  // canvas space: pixels from its centre
    box(canvas(6), {55, 55}, Color::FromBytes(0, 0, 200));
    // Orders below the own canvas's 5, equal to the other canvas's 6 and far above both must all
    // give the same picture.
    for (int order : {0, 4, 6, 30}) {
        r->sortingOrder = order;
        EXPECT_EQ(Red(57, 57), 255) << "over its own canvas, at renderer order " << order;
        EXPECT_EQ(Red(45, 45), 0) << "under the canvas sorted higher, at renderer order " << order;
        EXPECT_EQ(Red(80, 80), 90) << "beyond the spark";
    }
}

}  // namespace
