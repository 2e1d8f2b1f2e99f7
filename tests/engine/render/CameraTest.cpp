/*
 * Checks how a camera maps world points to an 800 x 600 screen and back, in both projections, and
 * how cameras are found, ordered and limited to layers. The cameras stand at (1, 2, -10) and look
 * along +z unless a test turns them. Screen points are pixels with y up, and their z is the
 * distance in front of the camera.
 */
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "engine/input/Input.h"

using namespace engine;

namespace {

struct CameraTest : ::testing::Test, velto_test::EngineFixture {
    CameraTest() { Input::SetScreenSize(800, 600); }
    Camera* Make(bool ortho) {
        auto* go = world.CreateObject("camera");
        go->transform()->localPosition = {1, 2, -10};
        auto* c = go->AddComponent<Camera>();
        c->orthographic = ortho;
        c->orthographicSize = 5;
        c->fieldOfView = 60;
        return c;
    }
};

TEST_F(CameraTest, OrthographicMapsTheViewToTheScreen) {
    auto* c = Make(true);
    const glm::vec3 centre = c->WorldToScreenPoint({1, 2, 0});
    EXPECT_NEAR(centre.x, 400, 1e-3f);
    EXPECT_NEAR(centre.y, 300, 1e-3f);
    EXPECT_NEAR(centre.z, 10, 1e-4f);
    // Half the view height (5 units) is 300 pixels.
    const glm::vec3 top = c->WorldToScreenPoint({1, 7, 0});
    EXPECT_NEAR(top.y, 600, 1e-3f);
    // Half the width is half the height times the aspect, 5 x 800 / 600 = 6.67 units, which lands
    // on the right edge.
    const glm::vec3 right = c->WorldToScreenPoint({1 + 5 * 800.0f / 600.0f, 2, 0});
    EXPECT_NEAR(right.x, 800, 1e-3f);
}

TEST_F(CameraTest, ScreenAndWorldRoundTrip) {
    for (bool ortho : {true, false}) {
        auto* c = Make(ortho);
        c->transform()->SetEulerAngles({10, 20, 0});
        const glm::vec3 p{3, -1, 7};
        const glm::vec3 s = c->WorldToScreenPoint(p);
        // s.z carries the depth, without which a perspective point could not be recovered.
        const glm::vec3 back = c->ScreenToWorldPoint(s);
        EXPECT_NEAR(back.x, p.x, 1e-3f) << ortho;
        EXPECT_NEAR(back.y, p.y, 1e-3f) << ortho;
        EXPECT_NEAR(back.z, p.z, 1e-3f) << ortho;
        // The ray through the screen point passes through the world point.
        const Ray r = c->ScreenPointToRay({s.x, s.y});
        const glm::vec3 toP = p - r.origin;
        const float along = glm::dot(toP, r.direction);
        // Taking away the part along the ray leaves the perpendicular offset, whose length is the
        // point's distance from the ray.
        EXPECT_NEAR(glm::length(toP - r.direction * along), 0, 1e-3f) << ortho;
        world.DestroyImmediate(c->gameObject());
    }
}

TEST_F(CameraTest, PerspectiveShrinksWithDistanceAndFlipsBehind) {
    auto* c = Make(false);
    // One unit right of the camera at depths 10 and 100, so the second offset from the centre is a
    // tenth of the first.
    const glm::vec3 near = c->WorldToScreenPoint({2, 2, 0});
    const glm::vec3 far = c->WorldToScreenPoint({2, 2, 90});
    EXPECT_GT(near.x - 400, far.x - 400);
    EXPECT_GT(far.x, 400);
    const glm::vec3 behind = c->WorldToScreenPoint({2, 2, -20});
    EXPECT_LT(behind.z, 0);
    EXPECT_LT(behind.x, 400);  // mirrored through the centre
    // At distance d the view is 2 d tan(30 deg) high.
    EXPECT_NEAR(c->WorldUnitsPerPixel(10), 2 * 10 * std::tan(glm::radians(30.0f)) / 600, 1e-6f);
}

TEST_F(CameraTest, MainIsTheActiveTaggedCameraAndAllAreByDepth) {
    auto* a = Make(true);
    auto* b = Make(true);
    a->depth = 5;
    b->depth = -1;
    // Two cameras exist, but neither has the tag yet.
    EXPECT_EQ(Camera::main(), nullptr);
    a->gameObject()->tag = "MainCamera";
    EXPECT_EQ(Camera::main(), a);
    auto all = Camera::allCameras(world);
    ASSERT_EQ(all.size(), 2u);
    // Lowest depth first: b with -1 comes before a with 5, though it was made later.
    EXPECT_EQ(all[0], b);
    a->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_TRUE(b->Draws(31));
    // Bit n of the mask stands for layer n, so this leaves layer 5 alone.
    b->cullingMask = 1u << 5;
    EXPECT_TRUE(b->Draws(5));
    EXPECT_FALSE(b->Draws(0));
}

}  // namespace
