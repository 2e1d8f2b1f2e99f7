/*
 * Carries one notice from its entrance to its destruction. ShowAni starts the slide, the fade and
 * the Life task; Life waits, then starts a last rise whose completion calls HideAni. rectTsfm
 * doubles as the state: ShowAni sets it, HideAni clears it, and the moves do nothing while it is
 * empty.
 */
#include "host/ui/Notice.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/tween/TweenRunner.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

void Notice::MoveTo(float y, double duration) {
    engine::RectTransform* rt = rectTsfm.get();
    if (!rt) return;
    // The old tween is ended first, or two would drive the same y.
    move_.Kill();
    targetY_ = y;
    move_ = engine::TweenRunner::Current().AnchorPos(rt, {0.0f, y}, duration, false, engine::kAxisY);
    move_.SetEase(engine::Ease::Linear);
}

void Notice::ShowAni() {
    auto* rt = dynamic_cast<engine::RectTransform*>(transform());
    if (!rt) return;
    rectTsfm = rt->RefAs<engine::RectTransform>();
    if (auto* group = gameObject()->GetComponent<engine::CanvasGroup>()) {
        fade_.Kill();
        fade_ = engine::TweenRunner::Current().Fade(group, 1.0f, 0.2);
    }
    const glm::vec2 p = rt->anchoredPosition();
    // With a resting y of 0, the notice starts at -30 and slides to 0.
    rt->SetAnchoredPosition({p.x, p.y - kSlot});
    MoveTo(p.y, 0.2);
    StartTask(Life());
}

void Notice::MoveAni() {
    if (!rectTsfm) return;
    MoveTo(targetY_ + kSlot, 0.2);
}

engine::Task Notice::Life() {
    co_await engine::WaitSeconds{delayTime};
    if (!rectTsfm) co_return;
    MoveTo(targetY_ + kSlot, 0.3);
    auto self = RefAs<Notice>();
    move_.OnComplete([self] {
        if (auto* n = self.get()) n->HideAni();
    });
    if (auto* group = gameObject()->GetComponent<engine::CanvasGroup>()) {
        fade_.Kill();
        fade_ = engine::TweenRunner::Current().Fade(group, 0.0f, 0.3);
    }
}

void Notice::HideAni() {
    if (!rectTsfm) return;
    move_.Kill();
    fade_.Kill();
    engine::TweenRunner::Current().Kill(gameObject());
    // Cleared before Destroy, so a second HideAni returns at once.
    rectTsfm.reset();
    gameObject()->world()->Destroy(gameObject());
}
