/*
 * Drives a camera rig from gestures: a pivot that is moved and turned, an arm whose length is the
 * zoom, and the camera as the arm's first child. A swipe moves the pivot at once and stores a
 * bounded goal in targetPos; lifting the finger runs GlideBack to that goal and then BandPullIn. A
 * pinch changes the arm's length and its end may spring it back. The steps share the pivot's and
 * the arm's tweens, so each kills the old ones before it moves anything.
 */
#include "host/input/CameraControl.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Animation.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/tween/TweenRunner.h"
#include "host/base/DebugInfo.h"
#include "host/effects/SceneBlur.h"
#include "host/input/SelectObject.h"
#include "host/resources/ResourceManager.h"

namespace VeltoEngine {
namespace {

// Lengths and divisors below this count as zero.
constexpr float kTiny = 1e-6f;
constexpr const char* kSharedAnimations = "Common/Animations/Shared/";
constexpr double kSpringBackSeconds = 1.2;
constexpr double kGlideSeconds = 0.5;
constexpr double kBandSeconds = 1.2;

float PhysicsTime() { return engine::Engine::HasCurrent() ? float(engine::Time().fixedTime) : 0.0f; }
float GameTime() { return engine::Engine::HasCurrent() ? float(engine::Time().time) : 0.0f; }
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Null without a current engine, so callers check it before starting a tween.
engine::TweenRunner* Tweens() { return engine::Engine::HasCurrent() ? &engine::TweenRunner::Current() : nullptr; }

void KillTweens(engine::Transform* t) {
    if (!t) return;
    if (auto* r = Tweens()) r->Kill(t->gameObject());
}

// The rotation of the arm's rest direction: pitch about x, then yaw about y.
glm::quat RestRotation(float yawDeg, float pitchDeg) {
    // The right-hand factor acts first, so the pitch is applied before the yaw turns the result.
    return glm::angleAxis(glm::radians(yawDeg), glm::vec3(0, 1, 0)) *
           glm::angleAxis(glm::radians(pitchDeg), glm::vec3(1, 0, 0));
}

}  // namespace

// Logs each text once per component, so a rig part missing on each gesture is reported a single
// time.
bool CameraControl::Missing(const std::string& what) {
    if (logged_.insert(what).second) DebugInfo::Log(what, LogLevel::Error);
    return false;
}

engine::Transform* CameraControl::Arm() { return cameraAxisT.get(); }

// Templates and code set the rig after the component is made: without an
// arm at creation, the creation steps run again on the first frame.
void CameraControl::Awake() { Setup(false); }
void CameraControl::Start() { Setup(true); }

// Awake passes false and Start true. Without an arm the first call returns before setUp_ is set,
// so Start tries again; the second call finishes even then.
void CameraControl::Setup(bool last) {
    if (setUp_) return;
    if (!thisT_) thisT_ = transform()->RefAs<engine::Transform>();
    _LastRotateStopTime = PhysicsTime();
    engine::Transform* arm = Arm();
    if (!arm && !last) return;
    // The arm's length (its direction stays), and the camera's outline component.
    if (arm) SetDistance(glm::length(arm->localPosition));
    if (engine::GameObject* cam = CameraObject())
        if (auto* s = cam->GetComponent<SelectObject>()) _SelectObject = s->RefAs<SelectObject>();
    setUp_ = true;
}

bool CameraControl::Active() const {
    const engine::GameObject* obj = gameObject();
    return obj && obj->activeInHierarchy();
}

// Sets the arm's length within the hard limits and keeps its direction: an arm at (0, 3, -4) set
// to 10 goes to (0, 6, -8). The number is stored even without an arm. minDisLimit must not exceed
// maxDisLimit, as std::clamp requires.
void CameraControl::SetDistance(float value) {
    if (!std::isfinite(value)) return;
    _distance = std::clamp(value, minDisLimit, maxDisLimit);
    engine::Transform* arm = Arm();
    if (!arm) return;
    const float len = glm::length(arm->localPosition);
    // An arm of length 0 has no direction to scale and stays where it is.
    if (len > kTiny && std::isfinite(len)) arm->localPosition = arm->localPosition / len * _distance;
}

void CameraControl::SetOutLineShader(int idx) {
    if (SelectObject* s = _SelectObject.get()) s->SetOutLineShader(idx);
    else Missing("CameraControl.SetOutLineShader: no outline component on this camera");
}

// The camera is by convention the arm's first child; null without an arm or a child.
engine::GameObject* CameraControl::CameraObject() {
    engine::Transform* arm = Arm();
    if (!arm || arm->childCount() == 0) return nullptr;
    return arm->GetChild(0)->gameObject();
}

void CameraControl::SetBlur(bool blur) {
    engine::GameObject* cam = CameraObject();
    if (!cam) {
        Missing("CameraControl.SetBlur: the arm has no camera");
        return;
    }
    SceneBlur* b = cam->GetComponent<SceneBlur>();
    // Added on first use, so a camera needs no blur component beforehand.
    if (!b) b = cam->AddComponent<SceneBlur>();
    if (blur) b->StartBlurIn();
    else b->StartBlurOut();
}

void CameraControl::ResetRotate() { _LastRotateStopTime = PhysicsTime(); }

// Moves the pivot onto the arm's world pose and clears the arm's local one. The arm then has no
// length, so a later SetDistance stores its value without moving it.
void CameraControl::normalized() {
    engine::Transform* arm = Arm();
    engine::Transform* pivot = thisT();
    if (!arm) {
        Missing("cameraAxisT is null");
        return;
    }
    if (!pivot) return;
    // Both are read before the pivot moves, because an arm below the pivot would be carried along.
    const glm::vec3 p = arm->position();
    const glm::quat r = arm->rotation();
    pivot->SetPosition(p);
    pivot->SetRotation(r);
    arm->localPosition = glm::vec3(0.0f);
    arm->localRotation = glm::quat(1, 0, 0, 0);
}

// Returns the carrier's animation component, made if needed, and loads the clip when the name is
// new. A known name is reused without looking at aniPath. Null comes back only without a carrier;
// a failed load is logged and still returns the component.
engine::Animation* CameraControl::AddAnimation(const std::string& aniPath, const std::string& name) {
    engine::Transform* carrier = cameraT.get();
    if (!carrier) {
        Missing("CameraControl: cameraT is null");
        return nullptr;
    }
    engine::GameObject* obj = carrier->gameObject();
    auto* anim = obj->GetComponent<engine::Animation>();
    if (!anim) anim = obj->AddComponent<engine::Animation>();
    if (!anim->GetState(name)) {
        // A clip name below the shared folder, never a way out of it.
        const bool safe = !aniPath.empty() && aniPath.front() != '/' && aniPath.find("..") == std::string::npos &&
                          aniPath.find('\\') == std::string::npos;
        ResourceManager* rm = ResourceManager::Instance();
        std::shared_ptr<engine::AnimationClip> clip;
        if (safe && rm) clip = rm->LoadAsset<engine::AnimationClip>(std::string(kSharedAnimations) + aniPath, true);
        // A clip that did not load is not added.
        if (clip) anim->AddClip(std::move(clip), name);
        else DebugInfo::Log("CameraControl: no animation clip " + std::string(kSharedAnimations) + aniPath, LogLevel::Error);
    }
    return anim;
}

void CameraControl::PlayAnimation(const std::string& aniPath, const std::string& aniName) {
    if (engine::Animation* anim = AddAnimation(aniPath, aniName)) anim->Play(aniName);
}

// Plays a clip that is already there; unlike the two-argument form it loads nothing and adds no
// component.
void CameraControl::PlayAnimation(const std::string& ani) {
    engine::Transform* carrier = cameraT.get();
    if (!carrier) {
        Missing("CameraControl: cameraT is null");
        return;
    }
    if (auto* anim = carrier->gameObject()->GetComponent<engine::Animation>()) anim->Play(ani);
}

void CameraControl::StopAnimation() {
    KillTweens(thisT());
    KillTweens(Arm());
}

void CameraControl::KillRig() {
    KillTweens(thisT());
    KillTweens(Arm());
}

// A point on an ellipse about the world's vertical axis, at the arm's present height; ag is in
// radians. Angle 0 gives x 0 and z MaxR, a quarter turn gives x MinR and z about 0.
glm::vec3 CameraControl::GetCameraAroundPosition(float ag) {
    engine::Transform* arm = Arm();
    if (!arm) {
        Missing("cameraAxisT is null");
        return glm::vec3(0.0f);
    }
    return {MinR * std::sin(ag), arm->position().y, MaxR * std::cos(ag)};
}

void CameraControl::RotateAround(float angle) {
    engine::Transform* arm = Arm();
    if (!arm || !std::isfinite(angle)) return;
    // The gesture's degrees are summed in radians: 90 adds about 1.571.
    CurrentAngle += angle * 3.1415925f / 180.0f;
    const glm::vec3 p = GetCameraAroundPosition(CurrentAngle);
    if (!Finite(p)) return;
    arm->SetPosition(p);
    const glm::vec3 look = LookAtPoint - p;
    const float len = glm::length(look);
    // With the arm on the look-at point there is no direction, so the old rotation stays.
    if (len > kTiny && std::isfinite(len)) {
        glm::vec3 dir = look / len;
        // Straight up or down: any turn about the vertical will do.
        const glm::vec3 up = std::fabs(dir.y) > 1.0f - kTiny ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        arm->SetRotation(glm::quatLookAtLH(dir, up));
    }
}

// Moves the pivot to a point over the given seconds, or at once when time is not positive or no
// tween runner exists. Either way targetPos becomes that point on arrival and GlideBack follows,
// which leads on to the band check.
void CameraControl::MoveTo(glm::vec3 to, float time) {
    if (!Finite(to)) return;
    FocusTime = GameTime() + time;
    engine::Transform* pivot = thisT();
    KillTweens(pivot);
    if (!pivot) return;
    auto* runner = Tweens();
    if (time > 0 && runner) {
        // The callback holds a reference, not this, because the component may be gone when the
        // tween ends.
        auto self = RefAs<CameraControl>();
        runner->Move(pivot, to, time).SetUnscaled().OnComplete([self, to] {
            if (CameraControl* c = self.get()) {
                // Set only on arrival; GlideBack would otherwise head for the goal of an earlier
                // pan.
                c->targetPos = to;
                c->GlideBack();
            }
        });
        return;
    }
    pivot->SetPosition(to);
    targetPos = to;
    GlideBack();
}

// Eases the pivot to targetPos and then lets BandPullIn correct it. Killing the pivot's tweens
// first keeps two moves from competing for its position.
void CameraControl::GlideBack() {
    engine::Transform* pivot = thisT();
    KillTweens(pivot);
    auto* runner = Tweens();
    if (!pivot || !runner) return;
    auto self = RefAs<CameraControl>();
    runner->Move(pivot, targetPos, kGlideSeconds)
        .SetEase(engine::Ease::OutQuart)
        .SetUnscaled()
        .OnComplete([self] {
            if (CameraControl* c = self.get()) c->BandPullIn();
        });
}

void CameraControl::BandPullIn() {
    engine::Transform* pivot = thisT();
    KillTweens(pivot);
    auto* runner = Tweens();
    if (!pivot || !runner) return;
    const glm::vec3 p = pivot->position();
    // With minPosX -50 and midMinX -40, an x of -42 goes out to -50; inside the band x stays.
    const float px = p.x < midMinX ? minPosX : p.x > midMaxX ? maxPosX : p.x;
    // Unlike x, z goes to the band edge itself.
    const float pz = p.z < midMinZ ? midMinZ : p.z > midMaxZ ? midMaxZ : p.z;
    runner->Move(pivot, {px, p.y, pz}, kBandSeconds).SetEase(engine::Ease::OutQuart).SetUnscaled();
}

// Springs the zoom to minDistance or maxDistance once it is past the midpoint between that value
// and its hard limit. With minDisLimit 10 and minDistance 20, a length of 14 goes to 20 while 16
// stays. With maxDisLimit 60 and maxDistance 50, the spring starts above 55.
void CameraControl::ZoomSpringBack() {
    KillRig();
    float target;
    if (_distance < minDisLimit + (minDistance - minDisLimit) * 0.5f) target = minDistance;
    else if (_distance > maxDisLimit + (maxDistance - maxDisLimit) * 0.5f) target = maxDistance;
    else return;
    // The length is taken at once; the arm itself springs there.
    _distance = std::clamp(target, minDisLimit, maxDisLimit);
    engine::Transform* arm = Arm();
    engine::Transform* pivot = thisT();
    if (!arm) {
        Missing("cameraAxisT is null");
        return;
    }
    auto* runner = Tweens();
    if (!pivot || !runner) return;
    // The rest direction in the pivot's frame, so it still faces the pivot
    // after a twist has turned it.
    const glm::vec3 to = pivot->position() + pivot->rotation() * (RestRotation(x, y) * glm::vec3(0, 0, -_distance));
    if (!Finite(to)) return;
    runner->Move(arm, to, kSpringBackSeconds).SetEase(engine::Ease::OutQuart).SetUnscaled();
}

// Drags the ground with the finger. The points under the last and the present touch are projected
// from the arm onto the plane y = 0, and the pivot moves by the opposite of their difference,
// within the step limits. Expects pos, lastPos and depth from On_Swipe.
void CameraControl::Pan() {
    KillRig();
    if (!EnableControl || !Active()) return;
    engine::Camera* cam = engine::Camera::main();
    engine::Transform* arm = Arm();
    engine::Transform* pivot = thisT();
    if (!cam || !arm || !pivot) return;
    const glm::vec3 w1 = cam->ScreenToWorldPoint({pos.x, pos.y, depth});
    const glm::vec3 w2 = cam->ScreenToWorldPoint({lastPos.x, lastPos.y, depth});
    const glm::vec3 A = arm->position();
    // Where the line from the arm through the last point meets the ground.
    const float div = A.y - w2.y;
    // A line level with the ground never meets it, and the division below would blow up.
    if (std::fabs(div) < kTiny) return;
    // With the arm at (0, 10, 0) and w2 at (1, 5, 0), div is 5 and g.x is 1 + 1 * 5 / 5 = 2.
    glm::vec3 g{w2.x - (A.x - w2.x) * w2.y / div, 0.0f, w2.z - (A.z - w2.z) * w2.y / div};
    const glm::vec3 D = A - w1;
    if (std::fabs(D.y) < kTiny) return;
    // The point above g at w1's height, along the present view line. With w1 at (2, 5, 0), D is
    // (-2, 5, 0), lifted.x is 0 and the step is 2 in x, so the pivot moves by -2.
    const glm::vec3 lifted{g.x + D.x * w1.y / D.y, w1.y, g.z + D.z * w1.y / D.y};
    const glm::vec3 m = w1 - lifted;
    if (!Finite(m)) return;
    const float mx = std::clamp(m.x, minPosX, maxPosX);
    const float mz = std::clamp(m.z, minPosZ, maxPosZ);
    const glm::vec3 step{mx, m.y, mz};
    const glm::vec3 p = pivot->position();
    // The goal for GlideBack; it is clamped here, separately from the pivot's own position.
    targetPos = p - step;
    targetPos.x = std::clamp(targetPos.x, minPosX, maxPosX);
    targetPos.z = std::clamp(targetPos.z, minPosZ, maxPosZ);
    // The pivot itself may go past the bounds; the glide brings it back.
    pivot->SetPosition(p - step);
    FocusTime = GameTime();
}

bool CameraControl::On_TouchStart(const Gesture& g) {
    // Two-finger touches are left out, so the start of a pinch or twist does not set the pivot
    // gliding.
    if (EnableControl && EnableMove && Active() && g.touchCount != 2) GlideBack();
    return true;
}

bool CameraControl::On_TouchUp(const Gesture& g) {
    if (EnableControl && Active() && g.touchCount == 1 && EnableMove) GlideBack();
    return true;
}

bool CameraControl::On_Swipe(const Gesture& g) {
    if (!EnableControl || !EnableMove || !Active()) return true;
    if (g.touchCount > 1) return false;
    engine::Transform* arm = Arm();
    engine::Transform* pivot = thisT();
    if (!arm || !pivot) {
        Missing("cameraAxisT is null");
        return true;
    }
    const glm::vec3 v = pivot->position() - arm->position();
    // The depth is worked out again only when the offset between arm and pivot has changed.
    if (v != fromCameraToThisT) {
        fromCameraToThisT = v;
        // The offset measured along the arm's forward axis, not its full length: facing +z, an
        // offset of (3, 0, 4) gives 4. Pan uses it as the screen points' depth.
        depth = std::fabs(glm::dot(arm->rotation() * glm::vec3(0, 0, 1), v));
    }
    pos = glm::vec3(g.position, 0.0f);
    // The previous touch point is rebuilt from the movement since then.
    lastPos = glm::vec3(g.position - g.deltaPosition, 0.0f);
    Pan();
    return true;
}

bool CameraControl::On_SwipeEnd(const Gesture& g) {
    return EnableControl && Active() && g.touchCount > 1 && EnableRotate;
}

// Turns the rig in one of two ways: along the ellipse about LookAtPoint, or by turning the pivot
// on the spot. A non-finite angle is dropped, since it would spoil the stored rotation for good.
bool CameraControl::On_Twist(const Gesture& g) {
    isTwist = true;
    if (!EnableControl || !EnableRotate || !Active()) return true;
    if (!std::isfinite(g.twistAngle)) return true;
    if (RotateAroundZero) {
        RotateAround(g.twistAngle);
        _LastRotateStopTime = PhysicsTime();
    } else if (engine::Transform* pivot = thisT()) {
        // Turn about the vertical; pitch and roll stay.
        const float turn = std::fmod(g.twistAngle, 360.0f);
        // Multiplying from the left turns about the parent's vertical, not the tilted pivot's own;
        // normalizing stops rounding errors from piling up.
        pivot->localRotation = glm::normalize(glm::angleAxis(glm::radians(turn), glm::vec3(0, 1, 0)) * pivot->localRotation);
    }
    return true;
}

bool CameraControl::On_Pinch(const Gesture& g) {
    if (EnableControl && EnableZoom && Active() && g.touchCount == 2 && std::isfinite(g.deltaPinch)) {
        const float dt = engine::Engine::HasCurrent() ? float(engine::Time().deltaTime) : 0.0f;
        // A positive deltaPinch shortens the arm: 20 at a frame time of 0.02 and zoomSpeed 5 takes
        // off 2. Without an engine the frame time is 0 and the length stays.
        SetDistance(_distance - g.deltaPinch * dt * zoomSpeed);
    }
    return true;
}

bool CameraControl::On_PinchEnd(const Gesture& g) {
    // During the pinch only the hard limits hold; the narrower range is restored here.
    if (EnableControl && EnableZoom && Active() && g.touchCount == 2) ZoomSpringBack();
    return true;
}

}  // namespace VeltoEngine
