#pragma once
#include "engine/core/Component.h"

// Hides its object on its first frame (and on each later hand-out) and
// shows it again after delayTime seconds through the timed call
// "DelayFunc", which fires while the object is inactive. Returning the
// object to its pool cancels a pending call.
class DelayShow : public engine::Component {
public:
    float delayTime = 1.0f;
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void DelayFunc();

private:
    void Arm();
    bool started_ = false;
    bool hiding_ = false;   // our own deactivation is under way
    bool waiting_ = false;  // DelayFunc is pending
};
