/*
 * Tracks the objects a tutorial points at and tells Lua when one is ready and when it was used.
 * Step waits for an armed object to settle and then sends one request; OnTriggerGuide reports the
 * use once, and Reset arms the object again. The flags _finishInit, _hasReqGuide and _isTriggeer
 * carry that state between the calls. Interface guides borrow the element's click handlers, attack
 * guides add a finger and a drag that hides the mask, and scene guides turn taps into a delayed
 * check by Lua.
 */
#include "host/ui/GuideObject.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/TouchGestures.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "host/input/CameraControl.h"
#include "host/scenes/SceneBase.h"
#include "host/scenes/ScenesManager.h"
#include "host/ui/GuideMask.h"

const ScriptFunction kOnRequestGuide{"OnRequestGuide", "the guide object",
                                     "once per arming, when a guide object has settled on screen"};
const ScriptFunction kOnTriggerGuide{"OnTriggerGuide", "the guide object",
                                     "once per arming, when the player used the guided object"};
const ScriptFunction kOnCheckTriggerGuide{"OnCheckTriggerGuide", "the scene guide object",
                                          "0.1 s after a tap while a scene guide waits; Lua tells whether it hit"};
const ScriptFunction kOnEndWeakGuide{"OnEndWeakGuide", "",
                                     "when a tap outside its target ends a weak guide"};

// Does nothing when there is no scene manager, no current scene or no camera control of this type,
// so it may be called during scene changes.
void SetSceneCameraControlEnabled(bool enabled) {
    ScenesManager* sm = ScenesManager::Instance();
    SceneBase* scene = sm ? sm->CurrentScene() : nullptr;
    if (!scene) return;
    if (auto* control = dynamic_cast<VeltoEngine::CameraControl*>(scene->SceneCameraControl.get()))
        control->EnableControl = enabled;
}

// --- GuideObject ---------------------------------------------------------

float GuideObject::Now() { return engine::Engine::HasCurrent() ? static_cast<float>(engine::Time().time) : 0.0f; }

// AttackGuideObject is also a UIGuideObject, so it has to be tested first or it would be reported
// as the plain interface kind.
GuideObjectType GuideObject::guideObjectType() const {
    if (dynamic_cast<const AttackGuideObject*>(this)) return GuideObjectType::AttackGuideOBject;
    if (dynamic_cast<const UIGuideObject*>(this)) return GuideObjectType::UIGuideObject;
    if (dynamic_cast<const SceneGuideObject*>(this)) return GuideObjectType::SceneGuideObject;
    return GuideObjectType::UnkwonGuideObject;
}

void GuideObject::Start() { _startTime = Now(); }

void GuideObject::Step() {
    if (!EnableGuide || _finishInit) return;
    const glm::vec3 here = transform()->position();
    // Settled means the delay has passed and the position is exactly what the previous Step saw.
    // With a delay of 0.5 s and an element sliding until 0.8 s, the request goes out at the first
    // Step that finds it unmoved after that; movement does not restart the delay.
    if (Now() - _startTime > delayTime && here == pos) {
        _finishInit = true;
        _OnRequestGuide();
        return;
    }
    pos = here;
}

void GuideObject::_OnRequestGuide() {
    if (!EnableGuide || !_finishInit || _hasReqGuide) return;
    // A new request opens the trigger again, so the use that follows it can be reported.
    _isTriggeer = false;
    _hasReqGuide = true;  // before the call: a request from inside it is not sent twice
    kOnRequestGuide(this);
}

void GuideObject::OnTriggerGuide() {
    if (!EnableGuide || !needTriggeer || _isTriggeer) return;
    // Set before the call, so a trigger raised from inside the script is dropped.
    _isTriggeer = true;
    kOnTriggerGuide(this);
}

// Arms the object again: the delay counts from now, and both the request and the trigger can be
// sent once more.
void GuideObject::Reset() {
    _isTriggeer = false;
    _hasReqGuide = false;
    _finishInit = false;
    _startTime = Now();
}

// --- UIGuideObject -------------------------------------------------------

void UIGuideObject::_OnRequestGuide() {
    if (triggerType == GuideTriggerType::Disable) return;
    GuideObject::_OnRequestGuide();
}

void UIGuideObject::AddListener() {
    // Needed before hooking again: otherwise voidDelegateOld would save this object's own hook as
    // the element's handler, and a click would call itself without end.
    ClearListener();
    if (auto* button = gameObject()->GetComponent<engine::Button>()) {
        auto self = RefAs<UIGuideObject>();
        button_ = button->RefAs<engine::Component>();
        buttonAction_ = button->onClick.AddListener([self] {
            UIGuideObject* g = self.get();
            if (!g) return;
            // The hook works once. It is removed before the trigger is sent, so a script that arms
            // the guide again from there keeps its new listener.
            if (auto* b = dynamic_cast<engine::Button*>(g->button_.get())) b->onClick.RemoveListener(g->buttonAction_);
            g->buttonAction_ = 0;
            g->button_.reset();
            g->OnTriggerGuide();
        });
    }
    if (auto* listener = gameObject()->GetComponent<UIEventListener>()) {
        voidDelegateOld = listener->onClick;
        hookedListener_ = true;
        auto self = RefAs<UIGuideObject>();
        auto weakListener = listener->RefAs<UIEventListener>();
        listener->onClick = VoidDelegate([self, weakListener](engine::PointerEventData& e) {
            UIGuideObject* g = self.get();
            if (!g) return;
            // Copied to a local because the handler may itself lead to ClearListener, which
            // empties the field.
            VoidDelegate old = g->voidDelegateOld;
            // The element's own handler runs first, then it is put back and
            // the step counts as done.
            if (old) old(e);
            // The element's handler may have destroyed this guide, so the Ref is checked again
            // before g is used.
            if (!self.get()) return;
            // This replaces the handler now running, so the lines after it use the local g and not
            // the captures.
            if (UIEventListener* l = weakListener.get()) l->onClick = old;
            g->voidDelegateOld = VoidDelegate();
            g->hookedListener_ = false;
            g->OnTriggerGuide();
        });
    }
}

void UIGuideObject::ClearListener() {
    if (auto* b = dynamic_cast<engine::Button*>(button_.get()); b && buttonAction_) b->onClick.RemoveListener(buttonAction_);
    buttonAction_ = 0;
    button_.reset();
    // The flag is needed because an empty voidDelegateOld is a valid saved value: the element may
    // have had no handler, and that is then what gets put back.
    if (hookedListener_) {
        if (auto* listener = gameObject()->GetComponent<UIEventListener>()) listener->onClick = voidDelegateOld;
        voidDelegateOld = VoidDelegate();
        hookedListener_ = false;
    }
}

void UIGuideObject::OnDestroy() { ClearListener(); }

// --- AttackGuideObject ---------------------------------------------------

void AttackGuideObject::SetMaskObj(GuideMask* mask) {
    _maskObj = mask ? mask->RefAs<GuideMask>() : engine::Ref<GuideMask>();
    if (mask) Recompute();
}

// The start point comes from the mask's current guide, so the mask must already hold this object.
// Without a mask the last values stay.
void AttackGuideObject::Recompute() {
    if (GuideMask* mask = _maskObj.get()) {
        _fingetStartPos = mask->GetAttackGuideStartPos();
        _fingetEndPos = mask->GetAttackGuideEndPos();
    }
}

void AttackGuideObject::_OnRequestGuide() {
    if (!EnableGuide || !_finishInit) return;
    UIGuideObject::_OnRequestGuide();
}

void AttackGuideObject::OnTriggerGuide() {
    if (!EnableGuide) return;
    GuideObject::OnTriggerGuide();
}

void AttackGuideObject::Step() {
    // The base goes first, so an object that settles in this Step gets its finger placed in the
    // same Step.
    GuideObject::Step();
    engine::RectTransform* f = finger.get();
    // The finger is placed once, and placing waits until the mask has handed one over.
    if (!EnableGuide || !_finishInit || !f || _initFingerPos) return;
    if (guideType == GuideType::Target) {
        Recompute();
        // Going through the mask lets it remember the lock and release it on reset or when it is
        // destroyed.
        if (GuideMask* mask = _maskObj.get()) mask->LockCamera();
        else SetSceneCameraControlEnabled(false);
        f->SetAnchoredPosition(_fingetEndPos);
    } else {
        f->SetAnchoredPosition(_fingetStartPos);
        if (GuideMask* mask = _maskObj.get()) mask->UnlockCamera();
        else SetSceneCameraControlEnabled(true);
    }
    _initFingerPos = true;
}

void AttackGuideObject::OnBeginDrag(engine::PointerEventData&) {
    GuideMask* mask = _maskObj.get();
    if (!EnableGuide || !mask || triggerType != GuideTriggerType::Drag || guideType != GuideType::UI) return;
    // Reset before hiding, so the element is back under its own parent while it is dragged and the
    // mask is out of the way.
    mask->ResetMask();
    mask->gameObject()->SetActive(false);
}

void AttackGuideObject::OnEndDrag(engine::PointerEventData&) {
    GuideMask* mask = _maskObj.get();
    if (!EnableGuide || !mask || triggerType != GuideTriggerType::Drag || guideType != GuideType::UI) return;
    // Once the drag has counted as the use, the mask stays hidden; otherwise the element is lifted
    // again and the step is shown anew.
    if (_isTriggeer) return;
    mask->UpdateUIGuideMask(this);
    mask->gameObject()->SetActive(true);
}

// --- SceneGuideObject ----------------------------------------------------

void SceneGuideObject::StartListening() {
    if (tapSubscription_) return;
    auto self = RefAs<SceneGuideObject>();
    tapSubscription_ = engine::TouchGestures::Shared().Subscribe(engine::GestureEvent::SimpleTap, [self](const engine::Gesture&) {
        if (SceneGuideObject* g = self.get()) {
            // The tap only sets a deadline, and Step asks Lua later. Taps at 5.00 s and 5.05 s
            // move it from 5.10 to 5.15, so both lead to one check.
            g->_bCheckTriggerGuide = true;
            g->_fCheckTriggerGuideTime = Now() + 0.1f;
        }
    });
}

void SceneGuideObject::StopListening() {
    if (tapSubscription_) engine::TouchGestures::Shared().Unsubscribe(tapSubscription_);
    tapSubscription_ = 0;
}

void SceneGuideObject::OnTriggerGuide() {
    // Dropped before the script is told, so a subscription made by the script for its next step is
    // not undone.
    StopListening();
    GuideObject::OnTriggerGuide();
}

void SceneGuideObject::OnDestroy() { StopListening(); }

void SceneGuideObject::Step() {
    // Unlike the base, only the delay counts here; the object may still be moving.
    if (EnableGuide && !_finishInit && Now() - _startTime > delayTime) {
        _finishInit = true;
        OnRequestGuide();
    }
    if (EnableGuide && _finishInit && _bCheckTriggerGuide && Now() > _fCheckTriggerGuideTime) {
        // Cleared before the call, so one tap asks once. A tap that came before the delay was over
        // stays pending until then.
        _bCheckTriggerGuide = false;
        kOnCheckTriggerGuide(this);
    }
}
