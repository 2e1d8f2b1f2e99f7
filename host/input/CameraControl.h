#pragma once
// Drives a scene's camera rig from gestures. The rig: this component's
// transform is the pivot the camera looks at (panned over the ground); the
// arm `cameraAxisT` is a child of the pivot whose local position is the
// viewing direction times the zoom distance; the arm's first child is the
// camera. A one-finger drag pans the pivot, glides it back inside its
// bounds when the finger lifts, and pulls it into the outer band; a pinch
// zooms the arm with a rubber-band return; a twist turns the pivot (or,
// with RotateAroundZero, swings the arm around the world origin on an
// ellipse).
//
// Every tween here runs on unscaled time, so the rig moves while the game is
// paused (time scale 0), and belongs to the pivot or the arm: each new pan,
// glide, spring-back or StopAnimation kills the ones before.
//
// Nothing that is not a finite number reaches the rig: the arm's direction
// comes from its length (a zero arm keeps no direction), and a pan whose
// ground construction would divide by (nearly) zero is skipped.
#include <glm/glm.hpp>

#include <set>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "host/input/TouchListener.h"

namespace engine {
class Animation;
}
class SelectObject;

namespace VeltoEngine {

class CameraControl : public TouchListener {
public:
    // The rig.
    engine::Ref<engine::Transform> cameraAxisT;
    engine::Ref<engine::Transform> cameraT;

    bool EnableControl = true;
    bool EnableMove = true;
    bool EnableZoom = true;
    bool EnableRotate = true;
    bool RotateAroundZero = false;
    float zoomSpeed = 20.0f;
    float minDistance = 40.0f;
    float maxDistance = 70.0f;
    float minDisLimit = 15.0f;
    float maxDisLimit = 100.0f;
    float x = 0.0f, y = 0.0f;  // yaw and pitch (degrees) of the arm's rest direction
    float minPosX = -30.0f, maxPosX = 20.0f;
    float minPosZ = -40.0f, maxPosZ = 30.0f;
    float midMinX = -40.0f, midMaxX = 30.0f;
    float midMinZ = -50.0f, midMaxZ = 40.0f;
    float minPosY = 10.0f;
    float minDisX = -50.0f, maxDisX = 40.0f, minDisZ = -60.0f, maxDisZ = 50.0f;
    bool showGizmo = true;
    float CurrentAngle = -0.7853981f;  // radians on the orbit ellipse
    float MinR = 40.0f;                // ellipse half-axis on world x
    float MaxR = 80.0f;                // ellipse half-axis on world z
    glm::vec3 LookAtPoint{0.0f};
    // Orbit settings kept for templates and scripts; nothing here reads them.
    float xSpeed = 5.0f, ySpeed = 5.0f;
    float yMinLimit = 20.0f, yMaxLimit = 70.0f;
    float xMinLimit = 30.0f, xMaxLimit = 220.0f;
    float inertiaDuration = 1.0f;
    float RotateSpeed = 6.6f;
    float AutoRotateTime = 0.0f;
    float _UpdateSelectObjectTime = 0.0f;

    // State.
    glm::vec3 targetPos{0.0f};
    glm::vec3 fromCameraToThisT{0.0f};
    float depth = 0.0f;
    glm::vec3 pos{0.0f}, lastPos{0.0f};
    float FocusTime = 0.0f;
    float _LastRotateStopTime = 0.0f;

    float Distance() const { return _distance; }
    void SetDistance(float value);
    bool IsTwist() const { return isTwist; }
    void SetIsTwist(bool v) { isTwist = v; }

    // Forwards to the camera's outline component, when it has one.
    void SetOutLineShader(int idx);
    // The camera's SceneBlur (added when missing): true blurs in, false out.
    void SetBlur(bool blur);
    void ResetRotate();
    void normalized();
    engine::Animation* AddAnimation(const std::string& aniPath, const std::string& name);
    void PlayAnimation(const std::string& aniPath, const std::string& aniName);
    void PlayAnimation(const std::string& ani);
    void StopAnimation();
    glm::vec3 GetCameraAroundPosition(float ag);
    void RotateAround(float angle);
    void MoveTo(glm::vec3 pos, float time);

    bool On_TouchStart(const Gesture& g) override;
    bool On_TouchUp(const Gesture& g) override;
    bool On_Swipe(const Gesture& g) override;
    bool On_SwipeEnd(const Gesture& g) override;
    bool On_Twist(const Gesture& g) override;
    bool On_Pinch(const Gesture& g) override;
    bool On_PinchEnd(const Gesture& g) override;

    void Awake() override;
    void Start() override;

    // The pan of one drag report (screen points), as On_Swipe runs it.
    void Pan();
    // The glide of the pivot back to targetPos, then the band pull-in.
    void GlideBack();
    void ZoomSpringBack();

    engine::Transform* thisT() const { return thisT_.get(); }

private:
    void Setup(bool last);
    bool Active() const;
    void KillRig();
    void BandPullIn();
    // Logs the message once for this component; answers false.
    bool Missing(const std::string& what);
    engine::Transform* Arm();
    // The camera: the arm's first child.
    engine::GameObject* CameraObject();

    engine::Ref<engine::Transform> thisT_;
    engine::Ref<SelectObject> _SelectObject;
    float _distance = 70.0f;
    bool isTwist = false;
    bool setUp_ = false;
    std::set<std::string> logged_;
};

}  // namespace VeltoEngine

// The camera control as object templates name it ("CameraControl"), with
// every setting above as a field of the same name; "cameraAxisT" and
// "cameraT" are references to objects of the same template
// ({"ref": "Rig/Arm"}).
void RegisterCameraControlType();
