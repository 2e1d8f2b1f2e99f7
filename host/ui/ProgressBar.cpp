/*
 * Keeps two step counts out of _maxValue: _curValue is the target that setting a value writes, and
 * _ProgressValue is what the bar shows. Update walks the shown count toward the target, or the
 * setters write it at once when there is no animation time. Every change of the shown count goes
 * through SetProgressValue to Redraw, which sizes the fill and the highlight image. Sizing needs
 * the paddings, so Redraw and Update retry the measurement until the bar has a size.
 */
#include "host/ui/ProgressBar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

engine::RectTransform* ProgressBar::Rect() const {
    return gameObject() ? dynamic_cast<engine::RectTransform*>(gameObject()->transform()) : nullptr;
}

void ProgressBar::Awake() {
    gameObject()->ReplaceTransform<engine::RectTransform>();
    MeasurePaddings();
    if (aniTime == 0) SetProgressValue(_curValue);
}

bool ProgressBar::MeasurePaddings() {
    engine::Image* fill = _frontImage.get();
    engine::RectTransform* bar = Rect();
    if (!fill || !bar) return false;
    const glm::vec2 s = bar->rect().size();
    // A bar without a size yet is measured again once it has one.
    if (!(s.x > 0) || !(s.y > 0)) return false;
    auto* frt = fill->rectTransform();
    if (!frt) return false;
    xPaddingPer = frt->anchoredPosition().x / s.x;
    yPaddingPer = frt->sizeDelta().y / s.y;
    _measured = true;
    return true;
}

void ProgressBar::SetValueImpl(float v, float time) {
    // NaN would pass through std::clamp unchanged, and converting it to int below is undefined, so
    // it counts as 0.
    if (std::isnan(v)) v = 0.0f;
    _value = std::clamp(v, 0.0f, 1.0f);
    // The fraction is cut off: 0.2567 of 1000 steps gives 256.
    _curValue = static_cast<int>(_value * static_cast<float>(_maxValue));
    if (time == 0) SetProgressValue(_curValue);
}

void ProgressBar::SetProgressValue(int v) {
    _ProgressValue = std::clamp(v, 0, _maxValue);
    Redraw();
}

void ProgressBar::Redraw() {
    engine::Image* hi = _aniFrontImage.get();
    if (hi) hi->gameObject()->SetActive(_ProgressValue != _curValue);
    if (!_measured && !MeasurePaddings()) return;  // no fill, or no size yet: nothing to size
    Size(hi);
    Size(_frontImage.get());
}

void ProgressBar::Size(engine::Image* img) {
    engine::RectTransform* bar = Rect();
    if (!img || !bar) return;
    auto* rt = img->rectTransform();
    if (!rt) return;
    const glm::vec2 s = bar->rect().size();
    // With a bar 200 wide and xPaddingPer 0.05, pad is 10. At half progress the width delta is (20
    // - 200) * 0.5 - 20 = -110, which under stretched anchors leaves 90, half of the 180 between
    // the paddings. At 0 the delta is -200 and the width is 0.
    const float pad = s.x * xPaddingPer;
    const float f = static_cast<float>(_ProgressValue) / static_cast<float>(_maxValue);
    rt->SetAnchoredPosition({pad, rt->anchoredPosition().y});
    rt->SetSizeDelta({(2 * pad - s.x) * (1 - f) - 2 * pad, s.y * yPaddingPer});
}

void ProgressBar::Assign(engine::Ref<engine::Image>& slot, engine::Image* i) {
    const bool isFront = &slot == &_frontImage;
    slot = i ? i->RefAs<engine::Image>() : engine::Ref<engine::Image>();
    if (i) {
        // Measured before the rectangle is reset below; afterwards the position and size delta are
        // 0 and the authored paddings would be lost.
        if (isFront && !_measured) MeasurePaddings();
        if (auto* rt = i->rectTransform()) {
            rt->SetAnchors({0, 0}, {1, 1});
            rt->SetPivot({0, 0.5f});
            rt->SetAnchoredPosition({0, 0});
            rt->SetSizeDelta({0, 0});
            rt->localScale = glm::vec3(1.0f);
        }
    }
    if (aniTime == 0) SetProgressValue(_curValue);
}

void ProgressBar::PlaceFrontImage(engine::Image* i) {
    _frontImage = i ? i->RefAs<engine::Image>() : engine::Ref<engine::Image>();
    // Paddings of the previous fill don't apply to this one, so they are measured afresh, now or
    // at a later Redraw or Update.
    _measured = false;
    MeasurePaddings();
}
void ProgressBar::PlaceBackImage(engine::Image* i) { _backImage = i ? i->RefAs<engine::Image>() : engine::Ref<engine::Image>(); }
void ProgressBar::PlaceAniFrontImage(engine::Image* i) {
    _aniFrontImage = i ? i->RefAs<engine::Image>() : engine::Ref<engine::Image>();
}

void ProgressBar::Update() {
    if (!_measured && MeasurePaddings()) Redraw();
    if (!(aniTime > 0) || _ProgressValue == _curValue) return;
    const float fixedStep =
        engine::Engine::HasCurrent() ? static_cast<float>(engine::Engine::Current().time().fixedDeltaTime) : 0.02f;
    // A hair below the exact share, so a step that is a whole number in
    // decimals (0.02 s of 1 s of 1000 = 20) stays that number in binary.
    const int step = std::max(1, static_cast<int>(std::ceil(fixedStep / aniTime * static_cast<float>(_maxValue) - 1e-3f)));
    int v = _ProgressValue;
    // The step is capped at the target from either side, so the shown count lands on it exactly
    // and cannot swing around it.
    v = v < _curValue ? std::min(v + step, _curValue) : std::max(v - step, _curValue);
    SetProgressValue(v);
    // Reached only in the call that closes the gap, since the check above returns once both counts
    // agree. The local copy keeps the event alive if a listener replaces mComplete.
    if (_ProgressValue == _curValue)
        if (auto done = mComplete) done->Invoke();
}
