#include "engine/ui/UIRenderer.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/render/RenderDevice.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

struct Pixel {
    int r, g, b;
};

// Renders into a software renderer on a 320 x 240 surface. The canvas is
// scaled x2 from a 160 x 120 reference, so one canvas unit is two pixels
// and the canvas centre (0, 0) is pixel (160, 120) counted from the bottom.
class UIRendererTest : public ::testing::Test, public velto_test::UiFixture {
protected:
    UIRendererTest() : UiFixture(320, 240) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 32, SDL_PIXELFORMAT_RGBA32);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        device_ = std::make_unique<RenderDevice>(renderer_);
        canvas = ScaledCanvas("canvas", 0);
        auto* bg = Child("background", canvas);
        Place(bg, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});
        bg->AddComponent<Image>()->SetColor(Color::FromBytes(51, 51, 51));
    }
    ~UIRendererTest() override {
        if (pixels_) SDL_FreeSurface(pixels_);
        device_.reset();
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }

    GameObject* ScaledCanvas(const std::string& name, int sortingOrder) {
        auto* go = MakeCanvas(name, sortingOrder);
        auto* scaler = go->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {160, 120};
        return go;
    }

    void Render() {
        UIRenderer::RenderScreen(*device_, world);
        if (pixels_) SDL_FreeSurface(pixels_);
        pixels_ = device_->ReadPixels();
        ASSERT_NE(pixels_, nullptr);
    }
    // (x, y) in pixels from the bottom-left.
    Pixel At(int x, int y) const {
        const auto* p = static_cast<const uint8_t*>(pixels_->pixels) + (239 - y) * pixels_->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }
    void Save(const std::string& name) const { IMG_SavePNG(pixels_, (std::string(VELTO_BINARY_DIR) + "/" + name).c_str()); }

    GameObject* canvas = nullptr;

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<RenderDevice> device_;
    SDL_Surface* pixels_ = nullptr;
};

::testing::AssertionResult Is(Pixel p, int r, int g, int b, int tolerance = 8) {
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel is (" << p.r << ", " << p.g << ", " << p.b << "), wanted (" << r
                                         << ", " << g << ", " << b << ")";
}

// A 9 x 9 texture: a 3-pixel blue frame around a green centre.
std::shared_ptr<Sprite> FramedSprite() {
    auto tex = Texture::Create(9, 9, Color::FromBytes(0, 0, 255));
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x) tex->SetPixel(x, y, Color::FromBytes(0, 255, 0));
    return Sprite::FromTexture(tex, {3, 3, 3, 3});
}

// PNG bytes of a 2 x 2 picture: red, green on the top row; blue, white below.
std::vector<uint8_t> QuadrantPng() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_RGBA32);
    auto* p = static_cast<uint8_t*>(s->pixels);
    const uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) p[(i / 2) * s->pitch + (i % 2) * 4 + k] = colours[i][k];
    std::vector<uint8_t> out(4096);
    SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
    IMG_SavePNG_RW(s, rw, 0);
    out.resize(static_cast<size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return out;
}

TEST_F(UIRendererTest, FixtureScreenShowsEachElementWhereItBelongs) {
    // Red box: canvas (-40, 20), 40 x 40 -> pixels x 40..120, y 120..200.
    ImageBox("red", canvas, {-40, 20}, {40, 40}, Color::FromBytes(255, 0, 0));
    // A canvas sorted above draws over it; one sorted below is hidden by it.
    auto* above = ScaledCanvas("above", 5);
    ImageBox("white", above, {-20, 20}, {20, 20}, Color::White());
    auto* below = ScaledCanvas("below", -5);
    ImageBox("cyan", below, {-40, 20}, {40, 40}, Color::FromBytes(0, 255, 255));
    // Sliced frame: 40 x 20 units at (40, 30) -> pixels 200..280 x 160..200;
    // its 3-pixel sprite border becomes 3 units = 6 pixels.
    auto* sliced = ImageBox("sliced", canvas, {40, 30}, {40, 20});
    sliced->SetSprite(FramedSprite());
    sliced->type = Image::Type::Sliced;
    // Half a radial fill clockwise from the bottom: the left half.
    auto* pie = ImageBox("pie", canvas, {40, -20}, {30, 30}, Color::FromBytes(255, 255, 0));
    pie->SetSprite(Sprite::FromTexture(Texture::Create(4, 4, Color::White())));
    pie->type = Image::Type::Filled;
    pie->fillMethod = Image::FillMethod::Radial360;
    pie->fillOrigin = Image::Bottom360;
    pie->SetFillAmount(0.5f);
    // A rect mask cuts its magenta child to the mask: pixels 20..60 x 20..60.
    auto* mask = Box("mask", canvas, {-60, -40}, {20, 20});
    mask->AddComponent<RectMask2D>();
    ImageBox("magenta", mask, {0, 0}, {60, 10}, Color::FromBytes(255, 0, 255));
    // Half transparent through a canvas group.
    auto* group = Box("group", canvas, {0, -40}, {10, 10});
    group->AddComponent<CanvasGroup>()->alpha = 0.5f;
    ImageBox("half", group, {0, 0}, {10, 10}, Color::White());
    // A picture from PNG bytes, shown whole.
    const auto png = QuadrantPng();
    std::string error;
    auto tex = Texture::LoadFromMemory(png.data(), png.size(), "quadrants", &error);
    ASSERT_TRUE(tex) << error;
    auto* raw = Box("raw", canvas, {-60, 40}, {10, 10})->AddComponent<RawImage>();
    raw->SetTexture(tex);

    Render();
    Save("ui-fixture.png");

    EXPECT_TRUE(Is(At(5, 5), 51, 51, 51)) << "background";
    EXPECT_TRUE(Is(At(50, 130), 255, 0, 0)) << "red box";
    EXPECT_TRUE(Is(At(125, 130), 51, 51, 51)) << "just right of the red box";
    EXPECT_TRUE(Is(At(120, 160), 255, 255, 255)) << "higher canvas over the red box";
    EXPECT_TRUE(Is(At(100, 190), 255, 0, 0)) << "lower canvas hidden under it";
    EXPECT_TRUE(Is(At(202, 180), 0, 0, 255)) << "sliced border, left";
    EXPECT_TRUE(Is(At(240, 198), 0, 0, 255)) << "sliced border, top";
    EXPECT_TRUE(Is(At(240, 162), 0, 0, 255)) << "sliced border, bottom";
    EXPECT_TRUE(Is(At(240, 180), 0, 255, 0)) << "sliced centre stretched";
    EXPECT_TRUE(Is(At(208, 180), 0, 255, 0)) << "sliced centre starts 6 pixels in";
    EXPECT_TRUE(Is(At(230, 100), 255, 255, 0)) << "pie, left half";
    EXPECT_TRUE(Is(At(250, 100), 51, 51, 51)) << "pie, right half empty";
    EXPECT_TRUE(Is(At(40, 40), 255, 0, 255)) << "masked child inside the mask";
    EXPECT_TRUE(Is(At(70, 40), 51, 51, 51)) << "masked child cut off";
    EXPECT_TRUE(Is(At(160, 40), 153, 153, 153, 10)) << "half transparent";
    // The picture: canvas (-60, 40), 10 x 10 -> pixels 30..50 x 190..210.
    EXPECT_TRUE(Is(At(35, 205), 255, 0, 0)) << "PNG top-left";
    EXPECT_TRUE(Is(At(45, 205), 0, 255, 0)) << "PNG top-right";
    EXPECT_TRUE(Is(At(35, 195), 0, 0, 255)) << "PNG bottom-left";
    EXPECT_TRUE(Is(At(45, 195), 255, 255, 255)) << "PNG bottom-right";
}

TEST_F(UIRendererTest, ChineseTextDrawsInsideItsRectangle) {
    // 60 x 20 units at the centre -> pixels 100..220 x 100..140.
    auto* go = Box("text", canvas, {0, 0}, {60, 20});
    auto* text = go->AddComponent<Text>();
    text->SetText("提示：<color=#FF0000>金币</color>");
    text->fontSize = 12;
    text->SetColor(Color::White());
    text->alignment = TextAnchor::MiddleCenter;
    Render();
    Save("ui-text.png");
    int white = 0, red = 0, outside = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const Pixel p = At(x, y);
            const bool lit = p.r > 150;
            const bool inside = x >= 100 && x < 220 && y >= 100 && y < 140;
            if (lit && !inside) ++outside;
            if (inside && p.r > 200 && p.g > 200) ++white;
            if (inside && p.r > 200 && p.g < 80) ++red;
        }
    EXPECT_GT(white, 40) << "the plain characters";
    EXPECT_GT(red, 40) << "the coloured characters";
    EXPECT_EQ(outside, 0);
    // The glyphs sit in one line, centred: each half of the rect has ink.
    EXPECT_EQ(text->layout().lines.size(), 1u);
}

// A 20 x 20 sprite: its left half opaque white, its right half clear.
std::shared_ptr<Sprite> HalfSprite() {
    auto tex = Texture::Create(20, 20, Color::Clear());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x) tex->SetPixel(x, y, Color::White());
    return Sprite::FromTexture(tex);
}

TEST_F(UIRendererTest, AMaskCutsWhatLiesBelowItByWhatItsGraphicDraws) {
    // The mask: 40 x 40 units at (-40, 0) -> pixels 40..120 x 80..160, blue
    // where its sprite covers (the left half, x 40..80).
    auto* mask = ImageBox("mask", canvas, {-40, 0}, {40, 40}, Color::FromBytes(0, 0, 255));
    mask->SetSprite(HalfSprite());
    auto* m = mask->gameObject()->AddComponent<Mask>();
    // Children wider than the mask: red at y 130..150, half white at 90..110.
    ImageBox("red", mask->gameObject(), {0, 10}, {80, 10}, Color::FromBytes(255, 0, 0));
    ImageBox("half", mask->gameObject(), {0, -10}, {80, 10}, Color(1, 1, 1, 0.5f));
    // A mask inside it, a plain quad (x 60..100, y 114..126): its green
    // child shows only where both masks cover (x 60..80).
    auto* inner = Box("inner", mask->gameObject(), {0, 0}, {20, 6});
    inner->AddComponent<Image>()->SetColor(Color(1, 1, 1, 0.01f));  // its alpha does not thin the cut
    inner->AddComponent<Mask>()->showMaskGraphic = false;
    ImageBox("green", inner, {0, 0}, {80, 4}, Color::FromBytes(0, 255, 0));  // y 116..124

    Render();
    Save("ui-mask.png");
    EXPECT_TRUE(Is(At(60, 140), 255, 0, 0)) << "inside the graphic";
    EXPECT_TRUE(Is(At(100, 140), 51, 51, 51)) << "inside the rectangle, outside the graphic";
    EXPECT_TRUE(Is(At(20, 140), 51, 51, 51)) << "outside the mask";
    EXPECT_TRUE(Is(At(60, 155), 0, 0, 255)) << "the mask's own graphic";
    EXPECT_TRUE(Is(At(60, 100), 128, 128, 255, 10)) << "half transparent over the mask's graphic";
    EXPECT_TRUE(Is(At(100, 100), 51, 51, 51));
    EXPECT_TRUE(Is(At(70, 120), 0, 255, 0)) << "inside both masks";
    EXPECT_TRUE(Is(At(50, 120), 0, 0, 255)) << "outside the inner mask";
    EXPECT_TRUE(Is(At(90, 120), 51, 51, 51)) << "outside the outer mask's graphic";
    EXPECT_EQ(RenderTexture::takenCount(), 0u) << "the frame's images went back to the pool";

    // Hidden, the graphic still cuts: what lies below blends over the frame
    // as it would unmasked.
    m->showMaskGraphic = false;
    Render();
    EXPECT_TRUE(Is(At(60, 155), 51, 51, 51));
    EXPECT_TRUE(Is(At(60, 140), 255, 0, 0));
    EXPECT_TRUE(Is(At(60, 100), 153, 153, 153, 10));
    EXPECT_TRUE(Is(At(100, 100), 51, 51, 51));
    // Disabled, the mask clips nothing.
    m->SetEnabled(false);
    Render();
    EXPECT_TRUE(Is(At(100, 140), 255, 0, 0));
    EXPECT_TRUE(Is(At(20, 140), 255, 0, 0));
}

}  // namespace

namespace {

class SceneRenderTest : public UIRendererTest {
protected:
    // An orthographic camera where one world unit is one pixel.
    Camera* MakeCamera(float depth, uint32_t mask) {
        auto* go = world.CreateObject("camera");
        go->transform()->localPosition = {160, 120, -10};
        auto* cam = go->AddComponent<Camera>();
        cam->orthographic = true;
        cam->orthographicSize = 120;
        cam->depth = depth;
        cam->cullingMask = mask;
        return cam;
    }
    SpriteRenderer* Square(glm::vec2 at, Color c, int order, int layer = 0) {
        auto* go = world.CreateObject("sprite");
        go->layer = layer;
        go->transform()->localPosition = {at.x, at.y, 0};
        auto* r = go->AddComponent<SpriteRenderer>();
        auto tex = Texture::Create(20, 20, Color::White());
        r->sprite = Sprite::Create(tex, {0, 0, 20, 20}, {0.5f, 0.5f}, 1.0f);
        r->color = c;
        r->sortingOrder = order;
        return r;
    }
};

TEST_F(SceneRenderTest, CamerasDrawTheirLayersBySortingOrderUnderOverlays) {
    canvas->SetActive(false);  // this test brings its own canvases
    auto* main = MakeCamera(0, ~(1u << 8));
    main->backgroundColor = Color::Black();
    auto* top = MakeCamera(1, 1u << 8);
    top->clearFlags = CameraClearFlags::Depth;
    Square({100, 100}, Color::FromBytes(255, 0, 0), 1);    // red over blue
    Square({110, 100}, Color::FromBytes(0, 0, 255), 0);
    Square({200, 100}, Color::FromBytes(0, 255, 0), 0, 8);  // only the second camera sees layer 8
    Square({205, 100}, Color::FromBytes(255, 0, 0), 50);    // under it: that camera draws later
    // A camera canvas between sprites of lower and higher order.
    auto* cc = MakeCanvas("camera canvas", 5);
    auto* c = cc->GetComponent<engine::Canvas>();
    c->renderMode = RenderMode::ScreenSpaceCamera;
    c->worldCamera = main->RefAs<Camera>();
    c->planeDistance = 5;
    ImageBox("grey", cc, {-100, 60}, {40, 40}, Color::FromBytes(128, 128, 128));  // pixels 40..80 x 160..200
    Square({60, 180}, Color::FromBytes(255, 255, 0), 10);  // above the canvas
    Square({75, 195}, Color::FromBytes(0, 255, 255), 0);   // below it
    // An overlay covers everything.
    auto* overlay = MakeCanvas("overlay", -100);
    ImageBox("white", overlay, {140, 100}, {20, 20}, Color::White());  // pixels 290..310 x 210..230
    Square({300, 220}, Color::FromBytes(255, 0, 0), 1000);

    Render();
    Save("scene-fixture.png");
    EXPECT_TRUE(Is(At(95, 100), 255, 0, 0)) << "higher sorting order on top";
    EXPECT_TRUE(Is(At(118, 100), 0, 0, 255));
    EXPECT_TRUE(Is(At(200, 100), 0, 255, 0)) << "the later camera's layer on top";
    EXPECT_TRUE(Is(At(212, 100), 255, 0, 0));
    EXPECT_TRUE(Is(At(60, 180), 255, 255, 0)) << "sprite sorted above the camera canvas";
    EXPECT_TRUE(Is(At(78, 198), 128, 128, 128)) << "canvas above the lower sprite";
    EXPECT_TRUE(Is(At(83, 203), 0, 255, 255));
    EXPECT_TRUE(Is(At(300, 220), 255, 255, 255)) << "overlay over every camera";
    EXPECT_TRUE(Is(At(5, 5), 0, 0, 0)) << "the first camera's background";

    // Hits follow what is drawn: a camera that does not draw the canvas's
    // layer does not let it be hit.
    cc->AddComponent<GraphicRaycaster>();
    auto* es = Events(std::make_shared<ManualPointerSource>());
    std::vector<RaycastResult> hits;
    es->RaycastAll({60, 170}, hits);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject->name(), "grey");
    main->cullingMask = 0;
    hits.clear();
    es->RaycastAll({60, 170}, hits);
    EXPECT_TRUE(hits.empty());
}

}  // namespace
