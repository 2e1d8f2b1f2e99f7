#pragma once
#include "engine/core/Component.h"

// Returns the object to its pool once strictly more than destroyDelay
// seconds of game time have passed since it was enabled (or reset).
class DelayedDestroy : public engine::Component {
public:
    float destroyDelay = 2.5f;
    void OnEnable() override;
    void reset();
    void Update() override;
    float startTime() const { return _startTime; }

private:
    float _startTime = 0.0f;
};
