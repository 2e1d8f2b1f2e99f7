// The camera control as scripts see it.
#include <optional>
#include <string>

#include "engine/animation/Animation.h"
#include "host/input/CameraControl.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

// Binds the control for Lua with TouchListener as its base class. Distance and IsTwist run through
// their accessors, while the fields are bound straight to the members, so a script's write to them
// runs no code of the control. The set differs from the template's: the rig references, minPosY,
// the minDis/maxDis X and Z bounds, showGizmo and the unused orbit settings are not offered here,
// whereas targetPos and FocusTime are offered only here. A new setting therefore has to be added
// in both places if both should see it.
void RegisterCameraControlLua(lua_State* L) {
    using VeltoEngine::CameraControl;
    lua::Class<CameraControl, TouchListener>(L, "VeltoEngine.CameraControl")
        .Property("Distance", &CameraControl::Distance, &CameraControl::SetDistance)
        .Property("IsTwist", &CameraControl::IsTwist, &CameraControl::SetIsTwist)
        .Field("EnableControl", &CameraControl::EnableControl)
        .Field("EnableMove", &CameraControl::EnableMove)
        .Field("EnableZoom", &CameraControl::EnableZoom)
        .Field("EnableRotate", &CameraControl::EnableRotate)
        .Field("RotateAroundZero", &CameraControl::RotateAroundZero)
        .Field("zoomSpeed", &CameraControl::zoomSpeed)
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
        .Field("CurrentAngle", &CameraControl::CurrentAngle)
        .Field("MinR", &CameraControl::MinR)
        .Field("MaxR", &CameraControl::MaxR)
        .Field("LookAtPoint", &CameraControl::LookAtPoint)
        .Field("targetPos", &CameraControl::targetPos)
        .Field("FocusTime", &CameraControl::FocusTime)
        .Method("SetOutLineShader", &CameraControl::SetOutLineShader)
        .Method("SetBlur", &CameraControl::SetBlur)
        .Method("ResetRotate", &CameraControl::ResetRotate)
        .Method("normalized", &CameraControl::normalized)
        .Method("AddAnimation", &CameraControl::AddAnimation)
        .Method("PlayAnimation",
                [](CameraControl& c, const std::string& a, std::optional<std::string> name) {
                    // PlayAnimation is overloaded, so one lambda chooses by argument count. Two
                    // strings are passed on as path and name; a single string goes to the
                    // one-argument overload. The test is for presence, not content: an empty
                    // string as second argument still counts as a name.
                    if (name) c.PlayAnimation(a, *name);
                    else c.PlayAnimation(a);
                })
        .Method("StopAnimation", &CameraControl::StopAnimation)
        .Method("GetCameraAroundPosition", &CameraControl::GetCameraAroundPosition)
        .Method("RotateAround", &CameraControl::RotateAround)
        .Method("MoveTo", &CameraControl::MoveTo);
}
