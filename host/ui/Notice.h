#pragma once
// One toast notice: slides up into its slot, rises a slot per later notice,
// and after its time on screen rises once more while fading, then goes.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/tween/TweenHandle.h"

namespace engine {
class RectTransform;
}

class Notice : public engine::Component {
public:
    static constexpr float kSlot = 30.0f;

    engine::Ref<engine::RectTransform> rectTsfm;
    float delayTime = 2.0f;

    void ShowAni();
    void MoveAni();
    void HideAni();
    // Shown and not yet gone.
    bool Showing() const { return static_cast<bool>(rectTsfm) && !IsDestroyed(); }

private:
    engine::Task Life();
    void MoveTo(float y, double duration);

    // Where the notice is heading: a rise given while the last one is still
    // under way starts from its end, so slots never drift.
    float targetY_ = 0.0f;
    engine::TweenHandle move_, fade_;
};
