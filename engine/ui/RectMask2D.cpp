/*
 * Gives both mask types a RectTransform on Awake and answers hit tests through one shared
 * rectangle check.
 */
#include "engine/ui/RectMask2D.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {
namespace {
bool Inside(Component* c, glm::vec2 sp, const Camera* cam) {
    // A mask that is off must not block hits, so it passes points outside its rectangle too. So
    // does one whose transform is no RectTransform.
    if (!c->isActiveAndEnabled()) return true;
    auto* rt = dynamic_cast<RectTransform*>(c->transform());
    return !rt || RectTransformUtility::RectangleContainsScreenPoint(rt, sp, cam);
}
}  // namespace

void RectMask2D::Awake() { gameObject()->ReplaceTransform<RectTransform>(); }
bool RectMask2D::IsRaycastLocationValid(glm::vec2 sp, const Camera* cam) { return Inside(this, sp, cam); }

void Mask::Awake() { gameObject()->ReplaceTransform<RectTransform>(); }
bool Mask::IsRaycastLocationValid(glm::vec2 sp, const Camera* cam) { return Inside(this, sp, cam); }

}  // namespace engine
