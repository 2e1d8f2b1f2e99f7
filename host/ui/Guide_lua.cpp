// Guide objects and the guide mask as the tutorial scripts see them.
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/ui/GuideMask.h"
#include "host/ui/GuideObject.h"

// The enums are registered before the classes whose members carry them, and each class after its
// base, so UIGuideObject follows GuideObject and AttackGuideObject follows UIGuideObject.
void RegisterGuideLua(lua_State* L) {
    lua::glue::RegisterEngineTypes(L);
    // Scripts find the values by these strings, so the spelling is part of the script interface:
    // tidying a name here would break scripts that use it.
    lua::Enum<GuideObjectType>(L, "GuideObjectType")
        .Value("UnkwonGuideObject", GuideObjectType::UnkwonGuideObject)
        .Value("UIGuideObject", GuideObjectType::UIGuideObject)
        .Value("SceneGuideObject", GuideObjectType::SceneGuideObject)
        .Value("AttackGuideOBject", GuideObjectType::AttackGuideOBject)
        .Value("ServerGuideObject", GuideObjectType::ServerGuideObject)
        .Value("WaitUIGuideObject", GuideObjectType::WaitUIGuideObject);
    // These values run from 1 to 4, so 0 has no name on the script side.
    lua::Enum<GuideTriggerType>(L, "GuideTriggerType")
        .Value("Click", GuideTriggerType::Click)
        .Value("Drag", GuideTriggerType::Drag)
        .Value("Disable", GuideTriggerType::Disable)
        .Value("Special", GuideTriggerType::Special);
    lua::Enum<GuideType>(L, "GuideType").Value("UI", GuideType::UI).Value("Target", GuideType::Target);

    // Calls through the base reach the overrides: OnTriggerGuide on an AttackGuideObject runs its
    // own version, and OnRequestGuide forwards to the virtual _OnRequestGuide. EnableGuide is
    // static, so setting it through the class switches every guide object together.
    // guideObjectType has a getter alone.
    lua::Class<GuideObject, engine::Component>(L, "GuideObject")
        .Method("Reset", [](GuideObject& g) { g.Reset(); })
        .Method("OnTriggerGuide", [](GuideObject& g) { g.OnTriggerGuide(); })
        .Method("OnRequestGuide", &GuideObject::OnRequestGuide)
        .Method("AddListener", [](GuideObject& g) { g.AddListener(); })
        .StaticProperty(
            "EnableGuide", [] { return GuideObject::EnableGuide; }, [](bool on) { GuideObject::EnableGuide = on; })
        .Field("delayTime", &GuideObject::delayTime)
        .Field("triggerType", &GuideObject::triggerType)
        .Field("needTriggeer", &GuideObject::needTriggeer)
        .Property("guideObjectType", &GuideObject::guideObjectType);
    lua::Class<UIGuideObject, GuideObject>(L, "UIGuideObject");
    // maskObj is written through SetMaskObj rather than as a bare member. GetFingerPos depends on
    // guideType: Target gives _fingetEndPos, UI gives _fingetStartPos, so changing guideType also
    // changes the point scripts read.
    lua::Class<AttackGuideObject, UIGuideObject>(L, "AttackGuideObject")
        .Field("guideType", &AttackGuideObject::guideType)
        .Property("maskObj", &AttackGuideObject::maskObj, &AttackGuideObject::SetMaskObj)
        .Method("GetFingerPos", &AttackGuideObject::GetFingerPos)
        .Method("IsUIStep", &AttackGuideObject::IsUIStep);
    lua::Class<SceneGuideObject, GuideObject>(L, "SceneGuideObject")
        .Field("size", &SceneGuideObject::size)
        .Field("offset", &SceneGuideObject::offset);

    // guideObject is assigned through SetGuideObject, while the two guide flags and finger are
    // bound as plain members. maskRect can be read but has no setter here.
    lua::Class<GuideMask, engine::Component>(L, "GuideMask")
        .Property("guideObject", &GuideMask::guideObject, &GuideMask::SetGuideObject)
        .Field("mIsWeakGuide", &GuideMask::mIsWeakGuide)
        .Field("mIsHardGuide", &GuideMask::mIsHardGuide)
        .Field("finger", &GuideMask::finger)
        .Property("maskRect", &GuideMask::maskRect)
        .Method("ResetMask", &GuideMask::ResetMask)
        .Method("UpdateUIGuideMask", &GuideMask::UpdateUIGuideMask)
        .Method("UpdateSceneGuideMask", &GuideMask::UpdateSceneGuideMask)
        .Method("GetAttackGuideStartPos", &GuideMask::GetAttackGuideStartPos)
        .Method("GetAttackGuideEndPos", &GuideMask::GetAttackGuideEndPos)
        .Method("GetFingerPosition", &GuideMask::GetFingerPosition)
        .Method("IsRaycastLocationValid",
                [](GuideMask& m, glm::vec2 sp, engine::Camera* cam) { return m.IsRaycastLocationValid(sp, cam); });
}
