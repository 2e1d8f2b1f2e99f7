#pragma once
// Guide objects: components on what a tutorial may point at. Each asks Lua
// once ("OnRequestGuide") whether it should be guided, as soon as it has
// settled on screen, and tells Lua ("OnTriggerGuide") when the player has
// used it. GuideObject.EnableGuide off freezes them all.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventHandlers.h"
#include "host/script/ScriptFunction.h"
#include "host/ui/UIEventListener.h"

namespace engine {
class RectTransform;
}
class GuideMask;

extern const ScriptFunction kOnRequestGuide;
extern const ScriptFunction kOnTriggerGuide;
extern const ScriptFunction kOnCheckTriggerGuide;
extern const ScriptFunction kOnEndWeakGuide;

enum class GuideObjectType : int32_t {
    UnkwonGuideObject = 0,
    UIGuideObject = 1,
    SceneGuideObject = 2,
    AttackGuideOBject = 3,
    ServerGuideObject = 4,
    WaitUIGuideObject = 5,
};
enum class GuideTriggerType : int32_t { Click = 1, Drag = 2, Disable = 3, Special = 4 };
enum class GuideType : int32_t { UI = 0, Target = 1 };

class GuideObject : public engine::Component {
public:
    inline static bool EnableGuide = false;

    glm::vec3 pos{0.0f};
    bool _finishInit = false;
    float delayTime = 0.0f;
    float _startTime = 0.0f;
    GuideTriggerType triggerType = GuideTriggerType::Click;
    bool _hasReqGuide = false;
    bool _isTriggeer = false;
    bool needTriggeer = true;

    virtual void Reset();
    virtual void OnTriggerGuide();
    void OnRequestGuide() { _OnRequestGuide(); }
    virtual void AddListener() {}
    GuideObjectType guideObjectType() const;

    void Start() override;
    void Update() override { Step(); }

protected:
    virtual void Step();
    virtual void _OnRequestGuide();
    static float Now();
};

class UIGuideObject : public GuideObject {
public:
    VoidDelegate voidDelegateOld;

    void AddListener() override;
    void ClearListener();
    void OnDestroy() override;

protected:
    void _OnRequestGuide() override;

private:
    int buttonAction_ = 0;  // the click action added to the button; 0: none
    engine::Ref<engine::Component> button_;
    bool hookedListener_ = false;
};

class AttackGuideObject : public UIGuideObject, public engine::IBeginDragHandler, public engine::IEndDragHandler {
public:
    GuideType guideType = GuideType::Target;
    engine::Ref<GuideMask> _maskObj;
    engine::Ref<engine::RectTransform> finger;
    glm::vec2 _fingetStartPos{0.0f}, _fingetEndPos{0.0f};
    bool _initFingerPos = false;

    GuideMask* maskObj() const { return _maskObj.get(); }
    void SetMaskObj(GuideMask* mask);
    glm::vec2 GetFingerPos() const { return guideType == GuideType::Target ? _fingetEndPos : _fingetStartPos; }
    bool IsUIStep() const { return guideType == GuideType::UI; }

    void OnTriggerGuide() override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

protected:
    void Step() override;
    void _OnRequestGuide() override;

private:
    void Recompute();
};

class SceneGuideObject : public GuideObject {
public:
    glm::vec2 size{100.0f, 60.0f};
    glm::vec3 offset{0.0f};
    bool _bCheckTriggerGuide = false;
    float _fCheckTriggerGuideTime = 0.0f;

    // Taps from the gesture recogniser, directly (the mask sends the
    // tap inside the hole through to the scene).
    void StartListening();
    void StopListening();
    bool Listening() const { return tapSubscription_ != 0; }

    void OnTriggerGuide() override;
    void OnDestroy() override;

protected:
    void Step() override;

private:
    int tapSubscription_ = 0;
};

// The scene's camera control, switched by attack guides (none: left alone).
void SetSceneCameraControlEnabled(bool enabled);
