#pragma once
// An on/off slider switch: a touch flips it (unless the knob is still
// moving or it is not interactable) and calls onSwitch; writing IsOn
// changes it without the call. The knob slides to its end over aniTime on
// the engine's tweens; while it slides, touches are ignored.
#include <functional>

#include "engine/core/Ref.h"
#include "engine/tween/TweenHandle.h"
#include "engine/ui/Delegate.h"
#include "engine/ui/EventData.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {
class Image;
}

using OnSwitchDelegate = engine::Delegate<bool>;

class Switch : public engine::UIBehaviour {
public:
    std::string_view typeName() const override { return "Switch"; }

    OnSwitchDelegate onSwitch;
    engine::Ref<engine::Image> checkImage, uncheckImage, switchImage;
    float aniTime = 0.1f;
    float switchOffset = 5.0f;
    bool interactable = true;
    bool enableAni = true;

    bool IsOn() const { return _isOn; }
    void SetIsOn(bool v);
    void SetIsOn_NoAni(bool v);
    bool isMoving() const { return _isMove; }

    void Start() override;
    void Update() override;
    void OnDisable() override;
    // What the click listener's onDown calls.
    void OnPointerDown(engine::PointerEventData& data);

private:
    void Redraw(bool animate);
    // Puts the knob where the move was headed and ends it.
    void FinishMove();

    bool _isMove = false;
    bool _isOn = true;
    float _to = 0.0f;
    engine::TweenHandle _tween;
};
