/*
 * Makes the camera control known to the shared component registry, so that an object template can
 * name the type and fill in its settings. One chained builder ties template keys to members: the
 * two rig transforms are bound as references to other objects, the settings as plain values. Only
 * `_distance` has its own getter and setter, because that member is private and is reached through
 * Distance and SetDistance.
 */
#include "engine/bundle/ComponentRegistry.h"
#include "host/input/CameraControl.h"

void RegisterCameraControlType() {
    // The initialiser of a function-local static runs a single time, even when threads arrive
    // together, so a repeated call does not register the name again.
    static const bool once = [] {
        using VeltoEngine::CameraControl;
        using Json = nlohmann::json;
        auto b = engine::ComponentRegistry::Shared().Register<CameraControl>("CameraControl");
        // The strings are the template format: renaming a member only touches the right-hand side,
        // but changing a key cuts off the templates that use it.
        b.Reference("cameraAxisT", &CameraControl::cameraAxisT)
            .Reference("cameraT", &CameraControl::cameraT)
            .Field("EnableControl", &CameraControl::EnableControl)
            .Field("EnableMove", &CameraControl::EnableMove)
            .Field("EnableZoom", &CameraControl::EnableZoom)
            .Field("EnableRotate", &CameraControl::EnableRotate)
            .Field("RotateAroundZero", &CameraControl::RotateAroundZero)
            .Field("zoomSpeed", &CameraControl::zoomSpeed)
            .Field(
                "_distance", [](const CameraControl& c) { return Json(c.Distance()); },
                [](CameraControl& c, const Json& j) {
                    // A string or null would make get<float> throw, and a boolean would quietly
                    // turn into 0 or 1, so anything but a number is refused and the distance stays
                    // as it was.
                    if (!j.is_number()) return false;
                    // Goes through the setter, so a template value takes the same path as a
                    // script's write to Distance.
                    c.SetDistance(j.get<float>());
                    return true;
                })
            .Field("minDistance", &CameraControl::minDistance)
            .Field("maxDistance", &CameraControl::maxDistance)
            .Field("minDisLimit", &CameraControl::minDisLimit)
            .Field("maxDisLimit", &CameraControl::maxDisLimit)
            .Field("x", &CameraControl::x)
            .Field("y", &CameraControl::y)
            .Field("minPosX", &CameraControl::minPosX)
            .Field("maxPosX", &CameraControl::maxPosX)
            .Field("minPosZ", &CameraControl::minPosZ)
            .Field("maxPosZ", &CameraControl::maxPosZ)
            .Field("midMinX", &CameraControl::midMinX)
            .Field("midMaxX", &CameraControl::midMaxX)
            .Field("midMinZ", &CameraControl::midMinZ)
            .Field("midMaxZ", &CameraControl::midMaxZ)
            .Field("minPosY", &CameraControl::minPosY)
            .Field("minDisX", &CameraControl::minDisX)
            .Field("maxDisX", &CameraControl::maxDisX)
            .Field("minDisZ", &CameraControl::minDisZ)
            .Field("maxDisZ", &CameraControl::maxDisZ)
            .Field("showGizmo", &CameraControl::showGizmo)
            .Field("CurrentAngle", &CameraControl::CurrentAngle)
            .Field("MinR", &CameraControl::MinR)
            .Field("MaxR", &CameraControl::MaxR)
            .Field("LookAtPoint", &CameraControl::LookAtPoint)
            .Field("xSpeed", &CameraControl::xSpeed)
            .Field("ySpeed", &CameraControl::ySpeed)
            .Field("yMinLimit", &CameraControl::yMinLimit)
            .Field("yMaxLimit", &CameraControl::yMaxLimit)
            .Field("xMinLimit", &CameraControl::xMinLimit)
            .Field("xMaxLimit", &CameraControl::xMaxLimit)
            .Field("inertiaDuration", &CameraControl::inertiaDuration)
            .Field("RotateSpeed", &CameraControl::RotateSpeed)
            .Field("AutoRotateTime", &CameraControl::AutoRotateTime)
            .Field("_UpdateSelectObjectTime", &CameraControl::_UpdateSelectObjectTime);
        return true;
    }();
    (void)once;
}
