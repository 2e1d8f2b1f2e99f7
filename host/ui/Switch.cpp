#include "host/ui/Switch.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "host/ui/UIEventListener.h"

void Switch::Start() {
    UIEventListener* l = UIEventListener::Get(gameObject());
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
    const float end = w / 2 - switchOffset - k / 2;
    _from = krt->anchoredPosition().x;
    _to = _isOn ? end : -end;
    _elapsed = 0.0f;
    _duration = animate && enableAni ? aniTime : 0.0f;
    _isMove = true;
    if (_duration <= 0) FinishMove();
}

void Switch::FinishMove() {
    if (engine::Image* knob = switchImage.get())
        if (auto* krt = knob->rectTransform()) krt->SetAnchoredPosition({_to, krt->anchoredPosition().y});
    _isMove = false;
}

void Switch::Update() {
    if (!_isMove) return;
    engine::Image* knob = switchImage.get();
    auto* krt = knob ? knob->rectTransform() : nullptr;
    if (!krt) {
        _isMove = false;
        return;
    }
    _elapsed += engine::Engine::HasCurrent() ? static_cast<float>(engine::Engine::Current().time().deltaTime) : 0.0f;
    if (_elapsed >= _duration) return FinishMove();
    const float t = std::clamp(_elapsed / _duration, 0.0f, 1.0f);
    krt->SetAnchoredPosition({_from + (_to - _from) * t, krt->anchoredPosition().y});
}

void Switch::OnDisable() {
    if (_isMove) FinishMove();
}
