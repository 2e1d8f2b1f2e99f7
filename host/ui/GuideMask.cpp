/*
 * Darkens the screen around one hole and decides which touches get past it. SetGuideObject picks
 * the path by the kind of guide: interface and attack guides have their element's place recorded
 * and, when hard, are moved under the mask, while scene guides get the hole placed over a
 * projected world point. UpdateMask feeds the hole to the shader and sets dirty_, and LateUpdate
 * then redraws the image. ResetMask undoes the lift, closes the hole and releases the camera; it
 * has to run before another element is lifted, because there is one set of fields for the old
 * place.
 */
#include "host/ui/GuideMask.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "host/base/DebugInfo.h"
#include "host/ui/GuideObject.h"

namespace {

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

// Null for a null object and also for one whose transform is not a RectTransform, so callers test
// the result once for both.
engine::RectTransform* RectOf(engine::GameObject* go) {
    return go ? dynamic_cast<engine::RectTransform*>(go->transform()) : nullptr;
}

void SetLayoutEnabled(engine::Transform* parent, bool on) {
    if (!parent) return;
    if (auto* group = parent->gameObject()->GetComponent<engine::LayoutGroup>()) group->SetEnabled(on);
}

// Re-parents keeping the world position and rotation and the local scale.
void MoveUnder(engine::GameObject* obj, engine::Transform* parent) {
    // The world-keeping SetParent may rewrite the local scale, so it is saved first and put back
    // afterwards.
    const glm::vec3 scale = obj->transform()->localScale;
    obj->SetParent(parent ? parent->gameObject() : nullptr, true);
    obj->transform()->localScale = scale;
}

}  // namespace

engine::RectTransform* GuideMask::maskRect() {
    // Looked up once, before anything is lifted: a lifted element becomes
    // a child of the mask and must never be taken as the hole.
    if (!holeLookedUp_) {
        // Set even when no child is found, so a later call cannot pick up a lifted element
        // instead. A _maskRect assigned beforehand wins over the first child.
        holeLookedUp_ = true;
        if (!_maskRect && !gameObject()->children().empty())
            if (auto* rt = RectOf(gameObject()->children().front())) _maskRect = rt->RefAs<engine::RectTransform>();
    }
    return _maskRect.get();
}

// Without the shader maskMaterial_ stays null and Redraw draws nothing, but the touch filter still
// works because it reads the hole's rectangle and not the image.
void GuideMask::Start() {
    maskRect();
    auto shader = engine::Shader::Find(kShaderPath);
    if (!shader || shader->passCount() == 0) {
        DebugInfo::Log(std::string("GuideMask: the mask shader ") + kShaderPath + " is missing; no hole is drawn",
                       LogLevel::Error);
    } else {
        maskMaterial_ = std::make_shared<engine::Material>(shader);
        material = maskMaterial_;
    }
    UpdateMask();
}

// Finds the nearest canvas up the parent chain and asks its root canvas for the render mode and
// camera. Null is a valid answer, also when there is no canvas, and callers pass it on to the
// rectangle utilities as it is.
engine::Camera* GuideMask::UiCamera() const {
    engine::Canvas* canvas = nullptr;
    for (engine::GameObject* g = gameObject(); g && !canvas; g = g->parent()) canvas = g->GetComponent<engine::Canvas>();
    if (canvas) canvas = canvas->rootCanvas();
    // An overlay canvas is drawn in screen pixels: no camera converts.
    if (!canvas || canvas->effectiveRenderMode() == engine::RenderMode::ScreenSpaceOverlay) return nullptr;
    if (engine::Camera* cam = canvas->worldCamera.get()) return cam;
    return engine::Camera::main();
}

void GuideMask::SetGuideObject(GuideObject* obj) {
    maskRect();
    // A guide shown while another is lifted puts that one back first.
    if (uiGuideParent || liftedElement_) ResetMask();
    // Stored before the switch because SetMaskObj below calls back into GetAttackGuideStartPos,
    // which reads _guideObject. A null guide stops here, after any lifted element has been put
    // back.
    _guideObject = obj ? obj->RefAs<GuideObject>() : engine::Ref<GuideObject>();
    if (!obj) return;
    switch (obj->guideObjectType()) {
        case GuideObjectType::UIGuideObject: UpdateUIGuideMask(obj); break;
        case GuideObjectType::SceneGuideObject:
            static_cast<SceneGuideObject*>(obj)->StartListening();
            UpdateSceneGuideMask(obj);
            break;
        case GuideObjectType::AttackGuideOBject: {
            auto* attack = static_cast<AttackGuideObject*>(obj);
            attack->finger = finger;
            // Runs before UpdateUIGuideMask so the finger's start point is worked out while the
            // element still sits in its own place.
            attack->SetMaskObj(this);
            UpdateUIGuideMask(obj);
            break;
        }
        default: break;
    }
}

void GuideMask::UpdateUIGuideMask(GuideObject* obj) {
    if (!obj) return;
    engine::GameObject* element = obj->gameObject();
    // Parent, sibling index and anchored position are read before the move, since moving the
    // element under the mask changes them and Restore needs the old values.
    engine::Transform* parent = element->transform()->parent();
    uiGuideParent = parent ? parent->RefAs<engine::Transform>() : engine::Ref<engine::Transform>();
    uiGuideIndex = element->transform()->GetSiblingIndex();
    if (auto* rt = RectOf(element)) uiAnchoredPosition = rt->anchoredPosition();
    liftedElement_ = element->ref();
    liftedGuide_ = obj->RefAs<GuideObject>();
    // Kept apart from mIsHardGuide, a public field that may change while the element is lifted;
    // Restore has to undo what was really done here.
    liftedHard_ = mIsHardGuide;
    // Switched off before the element leaves, so the layout group does not close the gap and shift
    // the siblings. For a guide that is not hard this is the only change made to the hierarchy.
    SetLayoutEnabled(parent, false);
    if (mIsHardGuide) MoveUnder(element, transform());
    if (obj->guideObjectType() == GuideObjectType::UIGuideObject && obj->triggerType == GuideTriggerType::Click)
        obj->AddListener();
}

// Takes the world point through the main camera to screen pixels, then through the interface
// camera to a point in the mask's rectangle. If the scene guide, the hole, the main camera or the
// conversion is lacking, the hole stays where it was.
void GuideMask::UpdateSceneGuideMask(GuideObject* obj) {
    auto* scene = dynamic_cast<SceneGuideObject*>(obj);
    engine::RectTransform* hole = maskRect();
    engine::Camera* main = engine::Camera::main();
    if (!scene || !hole || !main) return;
    const glm::vec3 world = scene->transform()->position() + scene->offset;
    const glm::vec3 screen = main->WorldToScreenPoint(world);
    glm::vec2 local;
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(RectOf(gameObject()), {screen.x, screen.y},
                                                                         UiCamera(), local))
        return;
    // Anchors and pivot are centred before the position is set, because UpdateMask reads the
    // anchored position as an offset from the mask's centre.
    hole->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    hole->SetPivot({0.5f, 0.5f});
    hole->SetAnchoredPosition(local);
    hole->SetSizeDelta(scene->size);
    UpdateMask();
}

// Call this after any change to the hole; moving its rectangle alone does not redraw the image.
void GuideMask::UpdateMask() {
    engine::RectTransform* hole = maskRect();
    engine::RectTransform* self = RectOf(gameObject());
    if (!hole || !self) return;
    const engine::Rect mr = self->rect();
    const float W = mr.width, H = mr.height;
    if (!(W > 0.0f) || !(H > 0.0f)) return;  // nothing to cut a hole in
    const glm::vec2 p = hole->anchoredPosition();
    const engine::Rect r = hole->rect();
    if (maskMaterial_) {
        // Turns the hole's edges into fractions of the mask, 0 at the left or bottom and 1 at the
        // right or top. With W = 1000, a hole centred at x = 100 and 100 wide has r.xMin() = -50
        // and r.xMax() = 50, giving (100 - 50 + 500) / 1000 = 0.55 and (100 + 50 + 500) / 1000 =
        // 0.65.
        maskMaterial_->SetFloat("_xMinClip", (p.x + r.xMin() + W / 2) / W);
        maskMaterial_->SetFloat("_yMinClip", (p.y + r.yMin() + H / 2) / H);
        maskMaterial_->SetFloat("_xMaxClip", (p.x + r.xMax() + W / 2) / W);
        maskMaterial_->SetFloat("_yMaxClip", (p.y + r.yMax() + H / 2) / H);
    }
    dirty_ = true;
}

// A hole of zero size makes IsRaycastLocationValid return true everywhere, so outside a weak guide
// the cleared mask blocks every touch until it is hidden or given a new hole.
void GuideMask::ClearMask() {
    if (engine::RectTransform* hole = maskRect()) {
        hole->SetPivot({0.5f, 0.5f});
        hole->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        hole->SetAnchoredPosition({0, 0});
        hole->SetSizeDelta({0, 0});
    }
    UpdateMask();
}

// The overlay image, one pixel per unit of the mask's rectangle (bounded).
void GuideMask::Redraw() {
    // Cleared before the early return, so a mask without a material does not try again each frame
    // but waits for the next UpdateMask.
    dirty_ = false;
    engine::RectTransform* self = RectOf(gameObject());
    if (!self || !maskMaterial_) return;
    const engine::Rect mr = self->rect();
    const int w = std::clamp(static_cast<int>(std::lround(mr.width)), 1, 4096);
    const int h = std::clamp(static_cast<int>(std::lround(mr.height)), 1, 4096);
    // The texture is kept while the rounded size stays the same; moving the hole only blits into
    // it again.
    if (!overlay_ || overlay_->width() != w || overlay_->height() != h) overlay_ = engine::Texture::Create(w, h);
    engine::Graphics::Blit(engine::Texture::White(), overlay_, maskMaterial_.get(), 0);
    SetTexture(overlay_);
    SetVerticesDirty();
}

// Drawing here lets several UpdateMask calls in one frame cost a single blit.
void GuideMask::LateUpdate() {
    if (dirty_) Redraw();
}

// Reverses UpdateUIGuideMask from the saved fields. Element and parent are held by Ref and either
// may have died meanwhile, so each case is handled apart; a second call finds the fields empty and
// does nothing.
void GuideMask::Restore() {
    engine::GameObject* element = liftedElement_.get();
    engine::Transform* parent = uiGuideParent.get();
    if (element) {
        if (!parent) {
            // Its old place is gone: an element left on the mask would
            // stay above the overlay for good.
            if (liftedHard_) element->world()->Destroy(element);
        } else {
            SetLayoutEnabled(parent, true);
            if (liftedHard_) {
                MoveUnder(element, parent);
                if (uiGuideIndex != -1 && uiGuideIndex != element->transform()->GetSiblingIndex())
                    element->transform()->SetSiblingIndex(uiGuideIndex);
                // Set last, because the move back keeps the world position and so computes an
                // anchored position of its own.
                if (auto* rt = RectOf(element)) rt->SetAnchoredPosition(uiAnchoredPosition);
            }
        }
    } else if (parent) {
        // The element is gone but its siblings remain, and their layout group must not stay
        // switched off.
        SetLayoutEnabled(parent, true);
    }
    if (GuideObject* g = liftedGuide_.get())
        if (g->guideObjectType() == GuideObjectType::UIGuideObject && g->triggerType == GuideTriggerType::Click)
            static_cast<UIGuideObject*>(g)->ClearListener();
    uiGuideParent.reset();
    liftedElement_.reset();
    liftedGuide_.reset();
    liftedHard_ = false;
}

void GuideMask::ResetMask() {
    // A weak scene guide turns this off when its hole is pressed, so the mask has to be made
    // touchable again for the next guide.
    raycastTarget = true;
    Restore();
    ClearMask();
    UnlockCamera();
}

void GuideMask::LockCamera() {
    SetSceneCameraControlEnabled(false);
    cameraLocked_ = true;
}

void GuideMask::UnlockCamera() {
    // Only a lock taken through LockCamera is released, so a reset does not switch on a camera
    // control that something else switched off.
    if (!cameraLocked_) return;
    SetSceneCameraControlEnabled(true);
    cameraLocked_ = false;
}

void GuideMask::OnDestroy() {
    UnlockCamera();
    // The tap subscription lives in the shared gesture object and would outlast the mask.
    if (auto* scene = dynamic_cast<SceneGuideObject*>(_guideObject.get())) scene->StopListening();
    RawImage::OnDestroy();
}

// The guide's position in the rectangle of the nearest canvas, reached by way of screen pixels. It
// returns {0, 0} when the guide, the canvas or the conversion is lacking, which callers cannot
// tell from a real origin.
glm::vec2 GuideMask::GetAttackGuideStartPos() {
    GuideObject* g = _guideObject.get();
    engine::Canvas* canvas = nullptr;
    for (engine::GameObject* o = gameObject(); o && !canvas; o = o->parent()) canvas = o->GetComponent<engine::Canvas>();
    if (!g || !canvas) return {0, 0};
    engine::Camera* cam = UiCamera();
    const glm::vec2 screen = engine::RectTransformUtility::WorldToScreenPoint(cam, g->transform()->position());
    glm::vec2 local{0.0f};
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(RectOf(canvas->gameObject()), screen, cam,
                                                                         local))
        return {0, 0};
    // A pivot x of 0 is taken as a top-left pivot and the point is shifted to the middle: a
    // rectangle 80 wide and 40 high adds (40, -20).
    if (auto* rt = RectOf(g->gameObject()); rt && rt->pivot().x == 0.0f) {
        const engine::Rect r = rt->rect();
        local += glm::vec2(r.width / 2, -r.height / 2);
    }
    return local;
}

glm::vec3 GuideMask::GetFingerPosition() {
    GuideObject* g = _guideObject.get();
    if (!g) return glm::vec3(0.0f);
    switch (g->guideObjectType()) {
        case GuideObjectType::UIGuideObject: return g->transform()->position();
        // A scene guide has no place in the interface, so the hole projected over it stands in.
        case GuideObjectType::SceneGuideObject: {
            engine::RectTransform* hole = maskRect();
            return hole ? hole->position() : glm::vec3(0.0f);
        }
        case GuideObjectType::AttackGuideOBject: return glm::vec3(static_cast<AttackGuideObject*>(g)->GetFingerPos(), 0.0f);
        default: return glm::vec3(0.0f);
    }
}

void GuideMask::EndWeakGuide() {
    // Asked while a raycast runs (once, however many graphics it tests):
    // done when that raycast is over, before the press is sent.
    if (weakEnding_) return;
    weakEnding_ = true;
    // Holds a Ref and not this, since the mask may be destroyed before the raycast is over.
    auto self = RefAs<GuideMask>();
    engine::EventSystem::CallAfterRaycast([self] {
        GuideMask* m = self.get();
        if (!m) return;
        m->weakEnding_ = false;
        // The weak flag may have been cleared while the call waited; then there is nothing left to
        // end.
        if (!m->mIsWeakGuide) return;
        m->mIsWeakGuide = false;
        m->ResetMask();
        // Sent last, so a script that shows the next guide from here finds the mask already reset.
        kOnEndWeakGuide();
    });
}

// True means the mask takes the touch, false lets it fall through to what lies below. Outside a
// weak guide only the hole decides; a weak guide looks at where a press begins and may end itself
// as a result.
bool GuideMask::IsRaycastLocationValid(glm::vec2 sp, const engine::Camera*) {
    engine::Camera* cam = UiCamera();
    GuideObject* g = _guideObject.get();
    if (!mIsWeakGuide || !g) {
        engine::RectTransform* hole = maskRect();
        // No hole, or one of no area, lets nothing through.
        if (!hole || !(hole->rect().width > 0.0f) || !(hole->rect().height > 0.0f)) return true;
        return !engine::RectTransformUtility::RectangleContainsScreenPoint(hole, sp, cam);
    }
    bool began = engine::Input::GetMouseButtonDown(0);
    if (engine::Input::touchCount() > 0 && engine::Input::GetTouch(0).phase == engine::TouchPhase::Began) began = true;
    // Only a press that begins in this frame can end a weak guide; hovering and dragging are held
    // by the mask.
    if (!began) return true;
    // The end is already scheduled, so further tests of the same press let it through as well.
    if (weakEnding_) return false;
    switch (g->guideObjectType()) {
        case GuideObjectType::UIGuideObject:
        case GuideObjectType::AttackGuideOBject:
            if (engine::RectTransformUtility::RectangleContainsScreenPoint(RectOf(g->gameObject()), sp, cam)) return true;
            EndWeakGuide();
            return false;
        case GuideObjectType::SceneGuideObject: {
            engine::RectTransform* hole = maskRect();
            if (hole && engine::RectTransformUtility::RectangleContainsScreenPoint(hole, sp, cam)) {
                // Takes the mask out of later raycasts, so the rest of the gesture can reach the
                // scene; ResetMask turns it back on.
                raycastTarget = false;
                return false;
            }
            EndWeakGuide();
            return false;
        }
        default: return true;
    }
}
