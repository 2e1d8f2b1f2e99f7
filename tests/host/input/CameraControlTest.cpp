/*
 * Feeds gesture records straight to a camera rig's handlers and steps a fixed clock, then reads
 * the transforms back. The rig is a pivot that pans and twists, an arm under it whose local
 * position holds direction and distance, and a camera under the arm. Checks made before a step
 * show what a call does at once, and checks after it show what the tweens add. The fixture builds
 * a new rig for each of its tests. The last test builds a similar rig from a JSON template and
 * needs the component types registered first.
 */
#include "host/input/CameraControl.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Animation.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/tween/TweenRunner.h"
#include "host/base/DebugInfo.h"
#include "host/effects/SceneBlur.h"
#include "host/input/SelectObject.h"

using VeltoEngine::CameraControl;

namespace {

// Tilt in degrees. It sets the arm's rotation and the control's y, and the spring-back test
// rebuilds the rest direction from it, so all of them have to use this one value.
constexpr float kPitch = 45.0f;

struct CameraControlTest : ::testing::Test, velto_test::EngineFixture {
    CameraControl* cc = nullptr;
    engine::Transform* pivot = nullptr;
    engine::Transform* arm = nullptr;
    engine::Camera* cam = nullptr;

    // The arm reference is assigned after the component is added and before the first Step, so the
    // control can measure the arm on its first frame. A Step placed earlier would run that frame
    // with no arm.
    CameraControlTest() {
        engine::Input::SetScreenSize(1136, 640);
        auto* rig = world.CreateObject("Rig");
        pivot = rig->transform();
        auto* armObj = world.CreateObject("Arm", rig);
        arm = armObj->transform();
        const glm::quat rest = glm::angleAxis(glm::radians(kPitch), glm::vec3(1, 0, 0));
        arm->localRotation = rest;
        // Puts the arm 50 units back along its own line of sight. At 45 degrees that is about (0,
        // 35.4, -35.4), and the arm's forward axis then points at the pivot.
        arm->localPosition = rest * glm::vec3(0, 0, -50);
        auto* camObj = world.CreateObject("Camera", armObj);
        camObj->tag = "MainCamera";
        cam = camObj->AddComponent<engine::Camera>();
        cc = rig->AddComponent<CameraControl>();
        cc->cameraAxisT = arm->RefAs<engine::Transform>();
        cc->y = kPitch;
        Step(0.02);
    }
    engine::Gesture G(int touches) {
        engine::Gesture g;
        g.touchCount = touches;
        return g;
    }
    // Measured on the transform and not read from Distance(), because the two differ while a
    // spring-back is running.
    float ArmLength() const { return glm::length(arm->localPosition); }
    // Seconds in frames of 1/50 s.
    void Run(double seconds) { Step(0.02, int(std::lround(seconds / 0.02))); }
};

// The 50 has to come from the arm: a control without one reports 70, as the last fixture test
// shows.
TEST_F(CameraControlTest, CreationTakesTheArmsLength) {
    EXPECT_FLOAT_EQ(cc->Distance(), 50.0f);
    EXPECT_EQ(cc->cameraAxisT.get(), arm);
}

TEST_F(CameraControlTest, PinchStopsAtTheHardLimits) {
    engine::Gesture g = G(2);
    g.deltaPinch = 1000;  // x 0.02 s x 20: 400 closer
    cc->On_Pinch(g);
    // 50 - 400 would be -350, so the distance is held at the lower limit of 15.
    EXPECT_FLOAT_EQ(cc->Distance(), 15.0f);
    EXPECT_NEAR(ArmLength(), 15.0f, 1e-4f);
    // Starting from 15, 400 outwards would give 415, which is held at the upper limit of 100.
    g.deltaPinch = -1000;
    cc->On_Pinch(g);
    EXPECT_FLOAT_EQ(cc->Distance(), 100.0f);
    // One finger does not zoom; the report is consumed all the same.
    g.touchCount = 1;
    g.deltaPinch = 10;
    EXPECT_TRUE(cc->On_Pinch(g));
    EXPECT_FLOAT_EQ(cc->Distance(), 100.0f);
}

TEST_F(CameraControlTest, ZoomSpringBackTable) {
    struct Case {
        // 20 and 90 lie outside the resting range and go to its nearer edge, 40 or 70, while 60
        // lies inside and stays. All three are within the hard limits of 15 and 100, so
        // SetDistance takes them unchanged.
        float from, to;
    } cases[] = {{20, 40}, {60, 60}, {90, 70}};
    // The cases share one rig, so the twists add up to 30, 60 and 90 degrees. The distance is set
    // anew each time and carries nothing over.
    for (const auto& c : cases) {
        // Turned by a twist first: the spring-back still faces the pivot.
        engine::Gesture twist = G(2);
        twist.twistAngle = 30;
        cc->On_Twist(twist);
        cc->SetDistance(c.from);
        ASSERT_NEAR(ArmLength(), c.from, 1e-3f);
        cc->On_PinchEnd(G(2));
        // Distance() gives the goal as soon as the pinch ends, while the arm itself has not moved
        // yet.
        EXPECT_FLOAT_EQ(cc->Distance(), c.to) << c.from;
        EXPECT_NEAR(ArmLength(), c.from, 1e-3f) << "the arm stays until it tweens";
        // A quarter of the 1.2 s tween, early enough to catch the arm on its way.
        Run(0.3);
        const float mid = ArmLength();
        if (c.from == c.to) {
            EXPECT_NEAR(mid, c.from, 1e-3f);
        } else {
            EXPECT_GT(std::fabs(mid - c.from), 1e-2f) << c.from;
            EXPECT_GT(std::fabs(c.to - mid), 1e-2f) << c.from;
            // Comparing the two conditions covers both directions in one line: for 20 to 40 both
            // are true, for 90 to 70 both are false.
            EXPECT_EQ(mid > c.from, c.to > c.from) << c.from;
        }
        // Brings the total to 1.3 s, just past the tween's end.
        Run(1.0);
        EXPECT_NEAR(ArmLength(), c.to, 1e-2f) << c.from;
        // The rest direction in the pivot's frame: the arm's local position.
        const glm::vec3 dir = arm->localPosition / ArmLength();
        const glm::vec3 rest = glm::angleAxis(glm::radians(kPitch), glm::vec3(1, 0, 0)) * glm::vec3(0, 0, -1);
        EXPECT_NEAR(glm::length(dir - rest), 0.0f, 1e-3f) << c.from;
    }
}

// Guards against a jump to the goal or an overshoot: every sample is strictly inside 20 to 40 and
// none is shorter than the one before. Equal neighbours are allowed, since an eased tween can move
// very little in a frame.
TEST_F(CameraControlTest, SpringBackSamplesLieStrictlyBetween) {
    cc->SetDistance(20);
    cc->On_PinchEnd(G(2));
    float prev = 20;
    for (int i = 0; i < 55; ++i) {  // 1.1 s of the 1.2 s
        Step(0.02);
        const float len = ArmLength();
        EXPECT_GT(len, 20.0f);
        EXPECT_LT(len, 40.0f);
        EXPECT_GE(len, prev);
        prev = len;
    }
    Run(0.2);
    EXPECT_NEAR(ArmLength(), 40.0f, 1e-3f);
}

TEST_F(CameraControlTest, DragPansAgainstTheFingerAndGlidesBackIntoBounds) {
    // A drag to the right moves the pivot to the left.
    engine::Gesture g = G(1);
    g.position = {600, 320};
    g.deltaPosition = {40, 0};
    EXPECT_TRUE(cc->On_Swipe(g));
    EXPECT_LT(pivot->position().x, -0.1f);
    EXPECT_NEAR(pivot->position().y, 0.0f, 1e-4f);
    // Two fingers pass the drag on.
    EXPECT_FALSE(cc->On_Swipe(G(2)));

    // A drag whose last report leaves the pivot at x = 25.
    pivot->SetPosition({25, 0, 0});
    g.deltaPosition = {0, 0};
    cc->On_Swipe(g);
    EXPECT_NEAR(pivot->position().x, 25.0f, 1e-3f);
    // A report with no movement still works out a goal. The pivot stays at 25 under the finger,
    // while the goal is already limited to 20 and is used once the finger lifts.
    EXPECT_NEAR(cc->targetPos.x, 20.0f, 1e-4f);
    cc->On_TouchUp(G(1));
    Run(0.5);
    EXPECT_NEAR(pivot->position().x, 20.0f, 1e-3f);
    Run(2.0);  // 20 lies inside the band: no pull-in
    EXPECT_NEAR(pivot->position().x, 20.0f, 1e-3f);
}

TEST_F(CameraControlTest, MoveToPullsIntoTheBand) {
    struct Case {
        // The expected points show a band of -30 to 20 in x and -50 to 40 in z. Each axis is
        // limited by itself, so (-45, 45) becomes (-30, 40).
        glm::vec3 to, expected;
    } cases[] = {{{50, 0, 0}, {20, 0, 0}}, {{0, 0, -70}, {0, 0, -50}}, {{-45, 0, 45}, {-30, 0, 40}}};
    for (const auto& c : cases) {
        // With a time of 0 the pivot is at the requested point before any frame runs, even outside
        // the band. The pull-in follows later.
        cc->MoveTo(c.to, 0);
        EXPECT_EQ(pivot->position(), c.to);
        Run(0.5);  // the glide to the same point
        EXPECT_NEAR(glm::length(pivot->position() - c.to), 0.0f, 1e-3f);
        Run(1.3);
        EXPECT_NEAR(glm::length(pivot->position() - c.expected), 0.0f, 1e-3f) << c.to.x << " " << c.to.z;
    }
    // With a time: the tween, then the glide.
    cc->MoveTo({5, 0, 5}, 1.0f);
    // FocusTime is a moment on the engine clock, not a duration: the current time plus the 1 s
    // asked for.
    EXPECT_FLOAT_EQ(cc->FocusTime, float(engine.time().time) + 1.0f);
    Run(0.5);
    const glm::vec3 mid = pivot->position();
    EXPECT_GT(mid.x, -30.0f);  // from the last case's end, (-30, 0, 40)
    EXPECT_LT(mid.x, 5.0f);
    // 1.5 s in total, enough for the 1 s tween and the glide after it. The goal (5, 0, 5) is
    // inside the band, so no pull-in follows.
    Run(1.0);
    EXPECT_NEAR(glm::length(pivot->position() - glm::vec3(5, 0, 5)), 0.0f, 1e-3f);
    EXPECT_EQ(cc->targetPos, glm::vec3(5, 0, 5));
}

TEST_F(CameraControlTest, CameraTweensRunAtTimeScaleZero) {
    // The scaled clock stands still from here on. A tween that used it would leave the pivot at 50
    // and the arm at 95.
    engine.time().timeScale = 0;
    cc->MoveTo({50, 0, 0}, 0);
    Run(2.0);
    EXPECT_NEAR(pivot->position().x, 20.0f, 1e-3f);
    cc->SetDistance(95);
    cc->On_PinchEnd(G(2));
    Run(1.3);
    EXPECT_NEAR(ArmLength(), 70.0f, 1e-3f);
}

TEST_F(CameraControlTest, OrbitReachesTheEllipsesFarEnd) {
    cc->RotateAroundZero = true;
    // Read before the twist, because the orbit may change only x and z and has to keep this
    // height.
    const float y = arm->position().y;
    engine::Gesture g = G(2);
    g.twistAngle = 45;  // from -pi/4 to 0
    cc->On_Twist(g);
    EXPECT_NEAR(cc->CurrentAngle, 0.0f, 1e-5f);
    // World position here: the orbit is laid out around the scene and not in the pivot's frame.
    const glm::vec3 p = arm->position();
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.y, y, 1e-3f);
    EXPECT_NEAR(p.z, 80.0f, 1e-3f);
    // It faces the look-at point.
    const glm::vec3 fwd = arm->rotation() * glm::vec3(0, 0, 1);
    EXPECT_NEAR(glm::length(fwd - glm::normalize(cc->LookAtPoint - p)), 0.0f, 1e-4f);
}

TEST_F(CameraControlTest, TwistTurnsThePivotAndIsNotedEvenWhenOff) {
    engine::Gesture g = G(2);
    g.twistAngle = 90;
    cc->On_Twist(g);
    const glm::vec3 side = pivot->rotation() * glm::vec3(1, 0, 0);
    EXPECT_NEAR(side.z, -1.0f, 1e-4f);  // 90 degrees about y
    cc->EnableControl = false;
    // The flag is cleared so that finding it set below can only come from the twist made while
    // control is off.
    cc->SetIsTwist(false);
    EXPECT_TRUE(cc->On_Twist(g));
    EXPECT_TRUE(cc->IsTwist());
    // A second 90 degrees would have turned this axis to (-1, 0, 0) and made z zero, so -1 shows
    // that the pivot was left alone.
    EXPECT_NEAR((pivot->rotation() * glm::vec3(1, 0, 0)).z, -1.0f, 1e-4f);  // unchanged
    EXPECT_TRUE(cc->On_Swipe(G(1)));  // consumed, nothing moves
    // Unlike a swipe, a swipe's end is passed on while control is off. The return value matters
    // because the dispatcher stops at a listener that returns true.
    EXPECT_FALSE(cc->On_SwipeEnd(G(2)));
    cc->EnableControl = true;
    EXPECT_TRUE(cc->On_SwipeEnd(G(2)));
}

TEST_F(CameraControlTest, NoNonFiniteNumberReachesTheRig) {
    // A zero arm keeps no direction; a level camera makes no ground point.
    arm->localPosition = glm::vec3(0);
    cc->SetDistance(30);
    EXPECT_EQ(arm->localPosition, glm::vec3(0));
    arm->localPosition = {0, 0, -50};
    arm->localRotation = glm::quat(1, 0, 0, 0);
    engine::Gesture g = G(1);
    // 320 is half of the 640 screen height. With the arm level, the ray through that row runs
    // parallel to the ground and never meets it, so dividing by its slope would give infinity or
    // NaN.
    g.position = {600, 320};
    g.deltaPosition = {40, 10};
    cc->On_Swipe(g);
    auto finite = [](glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    EXPECT_TRUE(finite(pivot->position()));
    EXPECT_TRUE(finite(cc->targetPos));
    g.twistAngle = std::nanf("");
    cc->On_Twist(g);
    g.deltaPinch = INFINITY;
    cc->On_Pinch(G(2));
    cc->MoveTo({NAN, 0, 0}, 0);
    // NaN spreads through every sum it enters, so a single bad write to the pivot would still show
    // in this late check.
    EXPECT_TRUE(finite(pivot->position()));
    EXPECT_TRUE(finite(arm->position()));
    EXPECT_TRUE(std::isfinite(cc->Distance()));
}

TEST_F(CameraControlTest, AnimationsGoOnTheCarrier) {
    // The fixture leaves cameraT empty. Set here, it decides that the Animation goes on the
    // camera's object and not on the rig.
    cc->cameraT = cam->transform()->RefAs<engine::Transform>();
    // No resource manager here, and a path out of the shared folder: the
    // component is added, the clip that did not load is not.
    engine::Animation* anim = cc->AddAnimation("../secret", "in");
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->gameObject(), cam->gameObject());
    EXPECT_EQ(anim->GetState("in"), nullptr);
    engine::AnimationClipData data;
    data.length = 1;
    anim->AddClip(std::make_shared<engine::AnimationClip>("in", data), "in");
    EXPECT_EQ(cc->AddAnimation("CameraIn", "in"), anim);  // a state it has is kept
    cc->PlayAnimation("in");
    EXPECT_TRUE(anim->IsPlaying("in"));
    // Stopped first, so that the clip playing again can only be the work of the call with two
    // arguments.
    anim->Stop();
    cc->PlayAnimation("CameraIn", "in");
    EXPECT_TRUE(anim->IsPlaying("in"));
}

// The camera's blur is added on first use and switched in and out; the
// outline choice reaches the camera's outline component.
TEST_F(CameraControlTest, BlurAndOutlineSwitchesDriveTheCamerasEffects) {
    EXPECT_EQ(cam->gameObject()->GetComponent<SceneBlur>(), nullptr);
    cc->SetBlur(true);
    auto* blur = cam->gameObject()->GetComponent<SceneBlur>();
    ASSERT_NE(blur, nullptr);
    EXPECT_TRUE(blur->enabled());
    // 13 frames, about half way through the fade. The bounds are wide so that the test does not
    // depend on the exact curve.
    Run(0.26);
    EXPECT_GT(blur->BlurSize, 0.2f);
    EXPECT_LT(blur->BlurSize, 0.8f);
    Run(0.3);
    EXPECT_FLOAT_EQ(blur->BlurSize, 1.0f);
    cc->SetBlur(false);
    // No frame runs in between: switching off takes effect at once and puts the size back to 0,
    // while switching on fades in.
    EXPECT_FALSE(blur->enabled());
    EXPECT_FLOAT_EQ(blur->BlurSize, 0.0f);
    cc->SetBlur(true);
    EXPECT_EQ(cam->gameObject()->GetComponents<SceneBlur>().size(), 1u);

    // The outline component is taken when the rig is set up.
    auto* rig2 = world.CreateObject("Rig2");
    auto* arm2 = world.CreateObject("Arm2", rig2);
    auto* cam2 = world.CreateObject("Camera2", arm2);
    cam2->AddComponent<engine::Camera>();
    auto* outline = cam2->AddComponent<SelectObject>();
    // The outline component is already on the camera before this control has its first frame,
    // which is when it is looked up.
    auto* cc2 = rig2->AddComponent<CameraControl>();
    cc2->cameraAxisT = arm2->transform()->RefAs<engine::Transform>();
    Step(0.02);
    engine::Material* normal = outline->OutLineMat();
    cc2->SetOutLineShader(1);
    EXPECT_NE(outline->OutLineMat(), normal);
    EXPECT_EQ(outline->OutLineMat(), outline->outterLineMatRed());
    cc2->SetOutLineShader(0);
    EXPECT_EQ(outline->OutLineMat(), outline->outterLineMat());
}

// Each operation has to return a neutral value, such as a zero vector or null, when the control
// has neither an arm nor a camera to work on.
TEST_F(CameraControlTest, WithoutTheArmOperationsLogOnceAndDoNothing) {
    auto* bare = world.CreateObject("Bare")->AddComponent<CameraControl>();
    Step(0.02);
    EXPECT_EQ(bare->GetCameraAroundPosition(1.0f), glm::vec3(0));
    EXPECT_EQ(bare->GetCameraAroundPosition(2.0f), glm::vec3(0));
    bare->RotateAround(30);
    EXPECT_EQ(bare->AddAnimation("CameraIn", "in"), nullptr);
    bare->PlayAnimation("in");
    bare->SetBlur(true);
    bare->SetOutLineShader(1);
    bare->normalized();
    bare->On_PinchEnd(G(2));
    bare->StopAnimation();
    // The value used when there is no arm to measure. It is also the upper edge of the resting
    // range, so ending a pinch does not change it.
    EXPECT_FLOAT_EQ(bare->Distance(), 70.0f);
}

}  // namespace

#include "engine/bundle/ComponentRegistry.h"
#include "engine/bundle/ObjectTemplate.h"
#include "engine/render/Renderer.h"
#include "host/resources/SceneComponentTypes.h"

namespace {

TEST(CameraControlTemplate, ARigWithCameraAndRenderersComesFromATemplate) {
    velto_test::EngineFixture f;
    // The template names its components by type string, so both registrations have to come before
    // it is parsed and built.
    RegisterCameraControlType();
    RegisterSceneComponentTypes();
    // The refs are paths that start at the rig, such as Arm/Camera. The arm at (0, 30, -40) has a
    // length of 50, from 900 + 1600 = 2500, which is the distance expected below.
    const char* json = R"({
      "name": "Rig", "transform": {"position": [1, 0, 2]},
      "components": [{"type": "CameraControl", "cameraAxisT": {"ref": "Arm"}, "cameraT": {"ref": "Arm/Camera"}, "y": 40,
                      "minPosX": -10, "maxPosX": 10, "RotateAroundZero": true, "LookAtPoint": [0, 1, 0],
                      "zoomSpeed": 5, "EnableRotate": false}],
      "children": [
        {"name": "Arm", "transform": {"position": [0, 30, -40]}, "children": [
          {"name": "Camera", "tag": "MainCamera",
           "components": [{"type": "Camera", "fieldOfView": 45, "nearClipPlane": 1, "farClipPlane": 300,
                           "clearFlags": "Depth", "backgroundColor": [0, 0, 0, 1]}]}]},
        {"name": "Table", "components": [{"type": "MeshRenderer", "mesh": "Cube", "color": [1, 0, 0], "lit": false,
                                          "sortingOrder": 2}]}]})";
    engine::TemplateNode node;
    std::string err;
    ASSERT_TRUE(engine::ParseTemplate(nlohmann::json::parse(json), node, &err)) << err;
    engine::GameObject* rig = engine::InstantiateTemplate(f.world, node);
    ASSERT_NE(rig, nullptr);
    // The distance is taken from the arm on the first frame, so it can be checked only after a
    // step.
    f.Step(0.02);
    auto* cc = rig->GetComponent<CameraControl>();
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->cameraAxisT.get(), rig->transform()->Find("Arm"));
    EXPECT_EQ(cc->cameraT.get(), rig->transform()->Find("Arm/Camera"));
    EXPECT_FLOAT_EQ(cc->Distance(), 50.0f);  // the arm's length
    EXPECT_FLOAT_EQ(cc->y, 40.0f);
    EXPECT_FLOAT_EQ(cc->maxPosX, 10.0f);
    EXPECT_TRUE(cc->RotateAroundZero);
    EXPECT_FALSE(cc->EnableRotate);
    EXPECT_EQ(cc->LookAtPoint, glm::vec3(0, 1, 0));
    auto* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 45.0f);
    EXPECT_FLOAT_EQ(cam->farClipPlane, 300.0f);
    EXPECT_EQ(cam->clearFlags, engine::CameraClearFlags::Depth);
    auto* mesh = rig->transform()->Find("Table")->gameObject()->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->mesh, engine::Mesh::Cube());
    EXPECT_FALSE(mesh->lit);
    EXPECT_EQ(mesh->sortingOrder, 2);
    // A path that names nothing leaves the field empty.
    auto* info = engine::ComponentRegistry::Shared().Find("CameraControl");
    ASSERT_NE(info, nullptr);
    // The field holds the camera at this point, so the null below shows that a failed lookup
    // clears the old reference and does not keep it.
    info->FindField("cameraT")->set(*cc, nlohmann::json{{"ref", "Nowhere"}}, nullptr);
    EXPECT_EQ(cc->cameraT.get(), nullptr);
}

}  // namespace
