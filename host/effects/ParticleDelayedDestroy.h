#pragma once
#include <map>

#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/core/Component.h"

// Stops every particle system under the object at its own end (duration +
// start lifetime, looping switched off) and returns the object to its pool
// after the longest of them.
class ParticleDelayedDestroy : public engine::Component {
public:
    std::map<engine::ParticleSystem*, float> _delays;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    // The longest delay of the last arming.
    float longest() const { return longest_; }

private:
    engine::Task DelayedStop(engine::Ref<engine::GameObject> target, float seconds);
    engine::Task DelayedDestroyTask(float seconds);
    void Arm();
    float longest_ = 0.0f;
    bool started_ = false;
};
