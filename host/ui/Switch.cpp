/*
 * Flips a switch on touch and moves its knob to the matching end. Start hooks the touch listener
 * to OnPointerDown; that and the setters change _isOn and call Redraw, which computes the end
 * position _to. The knob either slides there on a tween, with _isMove set to block touches, or is
 * put there by FinishMove.
 */
#include "host/ui/Switch.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/tween/TweenRunner.h"
#include "engine/ui/RectTransform.h"
#include "host/ui/UIEventListener.h"

void Switch::Start() {
    UIEventListener* l = UIEventListener::Get(gameObject());
    // The listener holds this reference and not a bare pointer, so a touch after the switch is
    // gone does nothing.
    engine::Ref<Switch> self = RefAs<Switch>();
    l->onDown = VoidDelegate([self](engine::PointerEventData& d) {
        if (Switch* s = self.get()) s->OnPointerDown(d);
    });
    Redraw(false);
}

void Switch::OnPointerDown(engine::PointerEventData&) {
    if (_isMove || !interactable) return;
    _isOn = !_isOn;
    Redraw(true);
    // Called last, so the callback already reads the new state from IsOn.
    if (onSwitch) onSwitch(_isOn);
}

void Switch::SetIsOn(bool v) {
    if (v == _isOn) return;
    _isOn = v;
    Redraw(true);
}

void Switch::SetIsOn_NoAni(bool v) {
    if (v == _isOn) return;
    _isOn = v;
    Redraw(false);
}

void Switch::Redraw(bool animate) {
    engine::Image *check = checkImage.get(), *uncheck = uncheckImage.get(), *knob = switchImage.get();
    if (!check || !uncheck || !knob) return;
    check->gameObject()->SetActive(_isOn);
    uncheck->gameObject()->SetActive(!_isOn);
    auto* crt = check->rectTransform();
    auto* krt = knob->rectTransform();
    if (!crt || !krt) return;
    const float w = crt->sizeDelta().x, k = krt->sizeDelta().x;
    // The ends mirror each other about the centre: a track 100 wide, a knob of 30 and an offset of
    // 5 give 50 - 5 - 15 = 30, so on is at 30 and off at -30.
    const float end = w / 2 - switchOffset - k / 2;
    _to = _isOn ? end : -end;
    // The earlier slide must stop before another move drives the same knob, as the setters may be
    // called in mid-slide.
    _tween.Kill();
    const float duration = animate && enableAni ? aniTime : 0.0f;
    if (duration <= 0 || !engine::Engine::HasCurrent()) return FinishMove();
    _isMove = true;
    engine::Ref<Switch> self = RefAs<Switch>();
    _tween = engine::TweenRunner::Current()
                 .AnchorPos(krt, {_to, krt->anchoredPosition().y}, duration, false, engine::kAxisX)
                 .OnComplete([self] {
                     if (Switch* s = self.get()) s->_isMove = false;
                 });
}

void Switch::FinishMove() {
    _tween.Kill();
    if (engine::Image* knob = switchImage.get())
        if (auto* krt = knob->rectTransform()) krt->SetAnchoredPosition({_to, krt->anchoredPosition().y});
    _isMove = false;
}

void Switch::Update() {
    // A move whose tween was killed elsewhere (by its target, or all of
    // them) would leave the switch refusing touches for good.
    if (_isMove && !_tween.IsActive()) _isMove = false;
}

void Switch::OnDisable() {
    // Disabled in mid-slide, the knob jumps to its end, so the switch does not come back half-way
    // and still blocking touches.
    if (_isMove) FinishMove();
}
