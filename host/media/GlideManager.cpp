/*
 * Builds tweens on the current tween runner for scripts that animate objects. Each operation first
 * resolves its target to a transform, rectangle or component and throws std::invalid_argument when
 * the target is none or of the wrong kind, so nothing has been changed or started by then.
 * Operations with a "from" value write it to the target before making the tween, which is given
 * only the end value. The manager keeps no record of what it starts: the returned handle is the
 * caller's means of control.
 */
#include "host/media/GlideManager.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/tween/TweenRunner.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"

namespace {

engine::Transform* TransformOf(engine::GameObject* obj, const char* op) {
    if (!obj) throw std::invalid_argument(std::string(op) + ": the object is none");
    return obj->transform();
}

engine::RectTransform* RectOf(engine::GameObject* obj, const char* op) {
    // A plain transform fails this cast, so scene objects without a rectangle are refused here and
    // not in the tween.
    auto* rt = dynamic_cast<engine::RectTransform*>(TransformOf(obj, op));
    if (!rt) throw std::invalid_argument(std::string(op) + ": \"" + obj->name() + "\" is not a user-interface element");
    return rt;
}

engine::TweenRunner& Tweens() { return engine::TweenRunner::Current(); }

}  // namespace

void GlideManager::DoMoveWithMore(engine::GameObject* icon, engine::GameObject*, float time, bool loop) {
    engine::Transform* t = TransformOf(icon, "DoMoveWithMore");
    // Read once, because all four corners are absolute positions worked out from the start.
    const glm::vec3 p = t->localPosition;
    auto& tweens = Tweens();
    auto seq = tweens.Sequence();
    // The axis argument limits each side to one coordinate, so the zeros are fillers and not
    // targets. From (100, 50) the icon goes to x 410, y 93, x 100 and y 50, ending where it began.
    seq.Append(tweens.LocalMove(t, {p.x + kWalkWidth, 0, 0}, time, engine::kAxisX));
    seq.Append(tweens.LocalMove(t, {0, p.y + kWalkHeight, 0}, time, engine::kAxisY));
    seq.Append(tweens.LocalMove(t, {p.x, 0, 0}, time, engine::kAxisX));
    seq.Append(tweens.LocalMove(t, {0, p.y, 0}, time, engine::kAxisY));
    // Quarter turns just before each corner.
    constexpr double kTurnLead = 0.01, kTurnLength = 0.001;
    // With time 2 the turns start at 1.99, 3.99 and 5.99 seconds and lead to 90, 180 and 270
    // degrees. The angles are totals, not steps. Insert places them by time, so they do not
    // lengthen the walk as Append would.
    for (int corner = 1; corner <= 3; ++corner)
        seq.Insert(corner * static_cast<double>(time) - kTurnLead,
                   tweens.LocalRotate(t, {0, 0, 90.0f * static_cast<float>(corner)}, kTurnLength));
    if (loop) seq.SetLoops(-1);
}

engine::TweenHandle GlideManager::DOSequence(const std::vector<engine::TweenHandle>& tweens, bool loop) {
    auto seq = Tweens().Sequence();
    for (const auto& t : tweens)
        if (t.IsActive()) seq.Insert(0, t);
    if (loop) seq.SetLoops(-1);
    return seq;
}

void GlideManager::onSkipToBottomShow(engine::Component* scrollbar) {
    auto* bar = dynamic_cast<engine::Scrollbar*>(scrollbar);
    // The cast also gives null for a null argument, so a missing component and one of another type
    // are refused alike.
    if (!bar) throw std::invalid_argument("onSkipToBottomShow: a scrollbar is expected");
    bar->SetValue(0);
    Tweens().ScrollbarValue(bar, 0, 1.0).SetEase(engine::Ease::InElastic);
}

engine::TweenHandle GlideManager::DoText(float time, engine::Component* text, const std::string& value) {
    auto* label = dynamic_cast<engine::Text*>(text);
    if (!label) throw std::invalid_argument("DoText: a text component is expected");
    return Tweens().TypeText(label, value, time, true);
}

engine::TweenHandle GlideManager::DoScale(engine::GameObject* obj, glm::vec3 from, glm::vec3 to, float time) {
    engine::Transform* t = TransformOf(obj, "DoScale");
    // Takes effect at once, so the object does not show its old scale before the tween's first
    // step.
    t->localScale = from;
    return Tweens().Scale(t, to, time);
}

engine::TweenHandle GlideManager::DoAnchorMove(engine::GameObject* element, glm::vec2 from, glm::vec2 to, float time,
                                               bool loop) {
    engine::RectTransform* rt = RectOf(element, "DoAnchorMove");
    rt->SetAnchoredPosition(from);
    auto h = Tweens().AnchorPos(rt, to, time, false);
    if (loop) h.SetLoops(-1);
    return h;
}

engine::TweenHandle GlideManager::DOAnchorPosY(engine::GameObject* element, float endValue, float duration,
                                               bool snapping) {
    engine::RectTransform* rt = RectOf(element, "DOAnchorPosY");
    // Only y is driven; the 0 for x is masked out by the axis.
    return Tweens().AnchorPos(rt, {0, endValue}, duration, snapping, engine::kAxisY);
}

engine::TweenHandle GlideManager::DORotate(engine::GameObject* obj, glm::vec3 endValue, float duration,
                                           int rotateMode) {
    engine::Transform* t = TransformOf(obj, "DORotate");
    // Scripts hand over a plain integer, so it is checked before the cast to the enumeration.
    if (!engine::IsRotateMode(rotateMode))
        throw std::invalid_argument("DORotate: rotate mode " + std::to_string(rotateMode) +
                                    " is none of 0 (fast), 1 (fast beyond 360), 2 (world axis add), 3 (local axis add)");
    return Tweens().Rotate(t, endValue, duration, static_cast<engine::RotateMode>(rotateMode));
}

engine::TweenHandle GlideManager::DOShark(engine::GameObject* obj, float duration, bool loop) {
    engine::Transform* t = TransformOf(obj, "DOShark");
    // Taken from the position at the time of the call: an object at (30, 20) is shaken with
    // strength (30, 20, 1), and a later move does not change that.
    const glm::vec3 strength(t->localPosition.x, t->localPosition.y, 1.0f);
    auto h = Tweens().Shake(t, duration, strength, 10, 90, false);
    if (loop) h.SetLoops(-1);
    return h;
}
