// Whole frames with the effects in them, drawn headless and read back at
// known places (each also saved as a PNG under the build folder): the
// selection outline around a piece of a small 3D table, normal and red,
// with an overlay untouched by it; the scene blurred behind a sharp
// dialog; a particle effect over a dialog, gone when its particles die.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenSnapshot.h"
#include "host/effects/SceneBlur.h"
#include "host/input/OutlineRig.h"
#include "host/input/SelectObject.h"

namespace effects_snapshot_test {

using velto_test::Is;
using velto_test::Pixel;

constexpr int kSelectedLayer = 8;  // the layer only the outline camera sees

struct EffectsSnapshotTest : ::testing::Test, velto_test::EngineFixture {
    ~EffectsSnapshotTest() override {
        engine::RenderTexture::ReleaseAll();
        engine::Input::Reset();
    }
    // An overlay canvas of a sorting order with a box at a screen rectangle
    // (pixels from the bottom-left).
    engine::GameObject* Overlay(int order) {
        auto* go = world.CreateObject("Overlay");
        go->ReplaceTransform<engine::RectTransform>();
        go->AddComponent<engine::Canvas>()->sortingOrder = order;
        return go;
    }
    engine::Image* BoxAt(engine::GameObject* canvas, int x0, int y0, int x1, int y1, engine::Color c) {
        auto* go = world.CreateObject("Box", canvas);
        auto* rt = go->ReplaceTransform<engine::RectTransform>();
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({static_cast<float>(x0), static_cast<float>(y0)});
        rt->SetSizeDelta({static_cast<float>(x1 - x0), static_cast<float>(y1 - y0)});
        auto* img = go->AddComponent<engine::Image>();
        img->SetColor(c);
        return img;
    }
};

TEST_F(EffectsSnapshotTest, TheOutlineRingsTheSelectedPieceOfTheTableNormalAndRed) {
    constexpr int W = 320, H = 180;
    engine::Input::SetScreenSize(W, H);
    velto_test::ScreenSnapshot screen(W, H);
    auto* camObj = world.CreateObject("SceneCamera");
    camObj->transform()->localPosition = {0, 0, -10};
    auto* cam = camObj->AddComponent<engine::Camera>();
    cam->backgroundColor = engine::Color::Black();
    SelectObject* sel = velto_test::AddOutline(world, camObj, kSelectedLayer).select;
    // The table: a green cloth behind, and the selected piece on it.
    auto* cloth = world.CreateObject("Cloth");
    cloth->transform()->localPosition = {0, 0, 5};
    cloth->transform()->localRotation = glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0));
    cloth->transform()->localScale = {40, 1, 40};
    auto* clothR = cloth->AddComponent<engine::MeshRenderer>();
    clothR->mesh = engine::Mesh::Plane();
    clothR->color = engine::Color::FromBytes(0, 110, 40);
    clothR->lit = false;
    auto* piece = world.CreateObject("Piece");
    piece->layer = kSelectedLayer;
    piece->transform()->localScale = {3, 3, 3};
    auto* pieceR = piece->AddComponent<engine::MeshRenderer>();
    pieceR->mesh = engine::Mesh::Cube();
    pieceR->color = engine::Color::FromBytes(20, 20, 20);
    pieceR->lit = false;
    // The overlay's button in the top-left corner, drawn after the outline.
    engine::Image* button = BoxAt(Overlay(0), 10, 150, 50, 170, engine::Color::FromBytes(30, 60, 220));
    Step(0.02);

    // The piece's edges along the centre lines, and the ring just past them.
    auto edge = [&](int dx, int dy) {
        int x = W / 2, y = H / 2;
        while (x > 0 && x < W - 1 && y > 0 && y < H - 1 && screen.At(x, y).r == 20) x += dx, y += dy;
        return std::pair{x, y};
    };
    const Pixel cloth0 = {0, 110, 40};
    for (int red = 0; red <= 1; ++red) {
        sel->SetOutLineShader(red);
        screen.Render(world, red ? "snapshot-outline-red.png" : "snapshot-outline.png");
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            SCOPED_TRACE(testing::Message() << (red ? "red" : "normal") << " ring, side " << dx << "," << dy);
            auto [x, y] = edge(dx, dy);
            ASSERT_GT(std::abs(x - W / 2) + std::abs(y - H / 2), 10) << "the piece is drawn";
            const Pixel ring = screen.At(x + dx, y + dy);
            EXPECT_GT(ring.r, cloth0.r + 40);
            if (red) {
                EXPECT_EQ(ring.g, cloth0.g);
                EXPECT_EQ(ring.b, cloth0.b);
            } else {
                EXPECT_GT(ring.b, cloth0.b + 40);  // white adds to every channel
            }
            EXPECT_TRUE(Is(screen.At(x + 12 * dx, y + 12 * dy), cloth0.r, cloth0.g, cloth0.b, 0)) << "past the ring";
        }
        EXPECT_TRUE(Is(screen.At(W / 2, H / 2), 20, 20, 20, 0)) << "the piece itself";
        EXPECT_TRUE(Is(screen.At(30, 160), 30, 60, 220, 0)) << "the overlay over everything";
        EXPECT_TRUE(Is(screen.At(52, 160), cloth0.r, cloth0.g, cloth0.b, 0)) << "no ring around the overlay";
    }
    // Deselected: the frame as drawn.
    sel->SetEnabled(false);
    screen.Render(world);
    auto [x, y] = edge(1, 0);
    EXPECT_TRUE(Is(screen.At(x + 1, y), cloth0.r, cloth0.g, cloth0.b, 0));
    EXPECT_TRUE(button->isActiveAndEnabled());
}

TEST_F(EffectsSnapshotTest, TheSceneBlursBehindASharpDialog) {
    constexpr int W = 320, H = 180;
    engine::Input::SetScreenSize(W, H);
    velto_test::ScreenSnapshot screen(W, H);
    // An orthographic camera, one unit a pixel: black on the left, white on the right.
    auto* camObj = world.CreateObject("SceneCamera");
    camObj->transform()->localPosition = {W / 2.0f, H / 2.0f, -10};
    auto* cam = camObj->AddComponent<engine::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = H / 2.0f;
    cam->backgroundColor = engine::Color::Black();
    auto* blur = camObj->AddComponent<SceneBlur>();
    blur->SetEnabled(false);
    auto* white = world.CreateObject("White");
    white->transform()->localPosition = {W * 0.75f, H / 2.0f, 0};
    auto* sprite = white->AddComponent<engine::SpriteRenderer>();
    sprite->sprite = engine::Sprite::Create(engine::Texture::Create(W / 2, H, engine::Color::White()),
                                            {0, 0, W / 2.0f, static_cast<float>(H)}, {0.5f, 0.5f}, 1.0f);
    // The dialog: x 110..210, y 60..120.
    BoxAt(Overlay(10), 110, 60, 210, 120, engine::Color::FromBytes(200, 50, 50));
    Step(0.02);
    auto soft = [&](int y) {  // pixels of the scene's edge that are neither black nor white
        return screen.Count(150, y, 170, y + 1, [](Pixel p) { return p.r > 25 && p.r < 230; });
    };
    screen.Render(world);
    EXPECT_EQ(soft(20), 0) << "a hard edge before the blur";

    blur->StartBlurIn();
    Step(0.02, 30);
    EXPECT_FLOAT_EQ(blur->BlurSize, 1.0f);
    screen.Render(world, "snapshot-blurred-dialog.png");
    EXPECT_GE(soft(20), 6) << "the edge, softened";
    EXPECT_GE(soft(160), 6);
    EXPECT_TRUE(Is(screen.At(10, 20), 0, 0, 0, 4)) << "far from the edge, as it was";
    EXPECT_TRUE(Is(screen.At(310, 20), 255, 255, 255, 4));
    // The dialog keeps its colour to its very edges, over the blurred scene.
    for (auto [x, y] : {std::pair{110, 60}, {209, 119}, {160, 90}})
        EXPECT_TRUE(Is(screen.At(x, y), 200, 50, 50, 0)) << x << ", " << y;
    EXPECT_FALSE(Is(screen.At(108, 90), 200, 50, 50, 40)) << "outside the dialog";
    EXPECT_FALSE(Is(screen.At(211, 90), 200, 50, 50, 40));

    blur->StartBlurOut();
    screen.Render(world);
    EXPECT_EQ(soft(20), 0) << "sharp again";
}

TEST_F(EffectsSnapshotTest, AParticleEffectShowsOverItsDialogUntilItsParticlesDie) {
    constexpr int W = 200, H = 200;
    engine::Input::SetScreenSize(W, H);
    velto_test::ScreenSnapshot screen(W, H);
    engine::GameObject* canvas = Overlay(5);
    BoxAt(canvas, 0, 0, W, H, engine::Color::FromBytes(90, 90, 90));
    // The effect at the dialog's centre: a burst of big yellow sparks.
    auto* fx = world.CreateObject("WinEffect", canvas);
    fx->ReplaceTransform<engine::RectTransform>();
    auto* ps = fx->AddComponent<engine::ParticleSystem>();
    ps->loop = false;
    ps->duration = 1.0f;
    ps->startLifetime = 0.5f;
    ps->startSize = 30.0f;
    ps->startSpeed = 0.0f;
    ps->emissionRate = 30.0f;
    ps->startColor = engine::Color::FromBytes(255, 220, 0);
    fx->AddComponent<engine::ParticleSystemRenderer>()->sortingOrder = 6;
    Step(0.02, 15);
    ASSERT_GT(ps->particleCount(), 0);
    screen.Render(world, "snapshot-particles.png");
    EXPECT_TRUE(Is(screen.At(100, 100), 255, 220, 0, 2)) << "the sparks over the dialog";
    EXPECT_TRUE(Is(screen.At(100 + 10, 100 - 10), 255, 220, 0, 2));
    EXPECT_TRUE(Is(screen.At(100 + 20, 100), 90, 90, 90, 0)) << "beyond the sparks";
    EXPECT_TRUE(Is(screen.At(5, 5), 90, 90, 90, 0));
    Step(0.02, 100);  // past the emission and the last spark's life
    EXPECT_TRUE(ps->isStopped());
    screen.Render(world);
    EXPECT_TRUE(Is(screen.At(100, 100), 90, 90, 90, 0)) << "gone with its particles";
}

}  // namespace effects_snapshot_test
