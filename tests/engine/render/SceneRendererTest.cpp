/*
 * Draws small scenes of meshes in software and checks which solid shows at a world point, which
 * object is picked there, and how triangles are culled, shaded and sorted. A frame goes from
 * collecting the world's batches for a camera, through sorting them, to drawing and reading the
 * pixels back. Sorting puts the farthest first, so nearer triangles paint over those behind. The
 * tests share a 320 x 240 surface and one camera above and behind the origin, tilted down at it.
 */
#include "engine/render/SceneRenderer.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <set>

#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

struct SceneRendererTest : ::testing::Test, velto_test::EngineFixture {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::unique_ptr<RenderDevice> device = std::make_unique<RenderDevice>(renderer);
    Camera* cam = nullptr;

    SceneRendererTest() {
        Input::SetScreenSize(320, 240);
        auto* c = world.CreateObject("cam");
        c->transform()->localPosition = {0, 6, -10};
        c->transform()->SetLocalEulerAngles({30, 0, 0});  // looking down at the origin
        cam = c->AddComponent<Camera>();
    }
    ~SceneRendererTest() override {
        // The device goes before the renderer it was built on, and the renderer before the surface
        // it draws into.
        device.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    MeshRenderer* Solid(const char* name, std::shared_ptr<Mesh> mesh, glm::vec3 at, glm::vec3 scale, Color c) {
        auto* o = world.CreateObject(name);
        o->transform()->localPosition = at;
        o->transform()->localScale = scale;
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = std::move(mesh);
        r->color = c;
        // Unlit, a solid keeps the colour it was given, so the tests can tell solids apart by
        // channel.
        r->lit = false;
        return r;
    }
    // Draws the whole scene anew and returns the pixel where a world point lands. The point has to
    // project inside the 320 x 240 image, as nothing here clamps it. The parameter hides the
    // fixture's member of the same name, hence this->world below.
    SDL_Color At(glm::vec3 world) {
        device->Clear(Color(0, 0, 0, 1));
        std::vector<DrawBatch> batches;
        CollectSceneBatches(this->world, *cam, batches);
        SortBatches(batches);
        device->Draw(batches);
        const glm::vec3 s = cam->WorldToScreenPoint(world);
        SDL_Surface* px = device->ReadPixels();
        // Screen y runs up and image rows run down, so y 0 is row 239.
        const int x = int(s.x), y = 239 - int(s.y);
        const uint8_t* p = static_cast<const uint8_t*>(px->pixels) + y * px->pitch + x * 4;
        SDL_Color out{p[0], p[1], p[2], p[3]};
        // ReadPixels leaves its surface to the caller, so the colour is copied out before the
        // surface is freed.
        SDL_FreeSurface(px);
        return out;
    }
};

TEST_F(SceneRendererTest, SolidsStandOnTheGroundFarthestFirst) {
    Solid("ground", Mesh::Plane(), {0, 0, 0}, {20, 1, 20}, Color(0, 1, 0, 1));
    // Listed before the near cube and the ground, still drawn behind the near cube.
    Solid("far", Mesh::Cube(), {0.3f, 1, 4}, {2, 2, 2}, Color(0, 0, 1, 1));
    Solid("near", Mesh::Cube(), {0, 0.5f, 0}, {1, 1, 1}, Color(1, 0, 0, 1));
    // The near cube is 1 wide around z 0, so z -0.5 is on its front face.
    const SDL_Color onNear = At({0, 0.5f, -0.5f});
    EXPECT_GT(onNear.r, 200);
    EXPECT_LT(onNear.b, 50);
    // The far cube spans x -0.7 to 1.3 and starts at z 3. This point at x 1.2 is on its front
    // face, to the right of what the near cube covers.
    const SDL_Color onFar = At({0.3f + 0.9f, 1.5f, 3});
    EXPECT_GT(onFar.b, 200);
    const SDL_Color onGround = At({-5, 0, -2});
    EXPECT_GT(onGround.g, 200);
    // Behind the camera nothing is drawn.
    cam->transform()->SetLocalEulerAngles({-30, 180, 0});
    std::vector<DrawBatch> batches;
    CollectSceneBatches(world, *cam, batches);
    // Counts triangles rather than batches, since a batch without any triangles would still draw
    // nothing.
    size_t tris = 0;
    for (auto& b : batches)
        for (auto& c : b.calls) tris += c.indices.size() / 3;
    EXPECT_EQ(tris, 0u);
}

TEST_F(SceneRendererTest, PickingFindsTheNearestSolidUnderThePoint) {
    auto* ground = Solid("ground", Mesh::Plane(), {0, 0, 0}, {20, 1, 20}, Color(0, 1, 0, 1));
    auto* cube = Solid("near", Mesh::Cube(), {0, 0.5f, 0}, {1, 1, 1}, Color(1, 0, 0, 1));
    // The line of sight through this point goes on to meet the ground behind the cube, so both
    // solids are under it and the nearer must win.
    const glm::vec3 onCube = cam->WorldToScreenPoint({0, 0.5f, -0.5f});
    EXPECT_EQ(PickSceneObject(world, *cam, {onCube.x, onCube.y}), cube->gameObject());
    const glm::vec3 onGround = cam->WorldToScreenPoint({-5, 0, -2});
    EXPECT_EQ(PickSceneObject(world, *cam, {onGround.x, onGround.y}), ground->gameObject());
    // With y up, this is the top-left corner, where the view passes above the ground.
    EXPECT_EQ(PickSceneObject(world, *cam, {1, 239}), nullptr);  // the sky
}

TEST_F(SceneRendererTest, ACubeShowsOnlyItsFrontFacesLitByFace) {
    auto* cube = Solid("cube", Mesh::Cube(), {0, 0, 0}, {1, 1, 1}, Color(1, 1, 1, 1));
    cube->lit = true;
    std::vector<DrawCall> calls;
    cube->Build(*cam, calls);
    ASSERT_EQ(calls.size(), 1u);
    // The camera sees the top and the front: two faces, four triangles.
    EXPECT_EQ(calls[0].indices.size(), 12u);
    // The cube is white, so the red channel alone tells the shades apart, and a set keeps each
    // shade once.
    std::set<uint8_t> shades;
    for (auto& v : calls[0].vertices) shades.insert(v.color.ToSDL().r);
    EXPECT_EQ(shades.size(), 2u);  // each face its own shade
    // Without culling all six faces are built: 6 faces x 2 triangles x 3 indices = 36.
    cube->cullBack = false;
    calls.clear();
    cube->Build(*cam, calls);
    EXPECT_EQ(calls[0].indices.size(), 36u);
}

TEST_F(SceneRendererTest, TrianglesOfManyCallsSortIntoFewCalls) {
    std::vector<DrawCall> calls(3);
    auto tex = std::shared_ptr<Texture>();
    for (int c = 0; c < 3; ++c) {
        calls[size_t(c)].vertices = {{{0, 0}, Color::White(), {0, 0}}, {{1, 0}, Color::White(), {0, 0}},
                                     {{0, 1}, Color::White(), {0, 0}}};
        calls[size_t(c)].indices = {0, 1, 2};
        // One depth per triangle, rising from call to call, so the expected {2, 1, 0} is a full
        // reversal with the farthest first.
        calls[size_t(c)].depths = {float(c)};
    }
    SortTrianglesByDepth(calls);
    ASSERT_EQ(calls.size(), 1u);  // one texture (none): one call
    EXPECT_EQ(calls[0].depths, (std::vector<float>{2, 1, 0}));
}

}  // namespace
