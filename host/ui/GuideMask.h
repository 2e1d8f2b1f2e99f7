#pragma once
// The tutorial overlay: a dark graphic with one rectangular hole. It lifts
// a guided interface element above itself (a hard guide) or cuts its hole
// over a spot in the scene, filters touches (the hole lets them through),
// and ends a weak guide when the player taps elsewhere. The hole is drawn
// by the "Custom/GuideMask" image pass into the mask's own image.
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/ui/CanvasRaycastFilter.h"
#include "engine/ui/RawImage.h"

namespace engine {
class Camera;
class Canvas;
class LayoutGroup;
class RectTransform;
class Texture;
}  // namespace engine
class GuideObject;

class GuideMask : public engine::RawImage, public engine::ICanvasRaycastFilter {
public:
    static constexpr const char* kShaderPath = "Common/Shaders/GuideMask.shader";

    std::string_view typeName() const override { return "GuideMask"; }

    engine::Ref<engine::Transform> uiGuideParent;
    int uiGuideIndex = -1;
    glm::vec2 uiAnchoredPosition{0.0f};
    bool mIsWeakGuide = false;
    bool mIsHardGuide = false;
    engine::Ref<engine::RectTransform> finger;
    engine::Ref<engine::RectTransform> _maskRect;

    GuideObject* guideObject() const { return _guideObject.get(); }
    void SetGuideObject(GuideObject* obj);
    engine::RectTransform* maskRect();

    void ResetMask();
    void UpdateUIGuideMask(GuideObject* obj);
    void UpdateSceneGuideMask(GuideObject* obj);
    glm::vec2 GetAttackGuideStartPos();
    glm::vec2 GetAttackGuideEndPos() const { return {0.0f, 0.0f}; }
    glm::vec3 GetFingerPosition();
    bool IsRaycastLocationValid(glm::vec2 sp, const engine::Camera* eventCamera) override;

    // The scene's camera control, switched off by an attack guide's target
    // step; put back on reset and when the mask goes.
    void LockCamera();
    void UnlockCamera();
    bool CameraLocked() const { return cameraLocked_; }

    void Start() override;
    void OnDestroy() override;
    void LateUpdate() override;

    // The drawn overlay (tests).
    const std::shared_ptr<engine::Texture>& overlay() const { return overlay_; }
    void UpdateMask();
    void ClearMask();

private:
    void EndWeakGuide();
    engine::Camera* UiCamera() const;
    void Restore();
    void Redraw();

    engine::Ref<GuideObject> _guideObject;
    // What UpdateUIGuideMask lifted, to put back whatever the mask shows
    // next; liftedHard_: it was moved under the mask.
    engine::Ref<engine::GameObject> liftedElement_;
    engine::Ref<GuideObject> liftedGuide_;
    bool liftedHard_ = false;
    std::shared_ptr<engine::Material> maskMaterial_;
    std::shared_ptr<engine::Texture> overlay_;
    bool dirty_ = true;
    bool holeLookedUp_ = false;
    bool cameraLocked_ = false;
    bool weakEnding_ = false;
};
