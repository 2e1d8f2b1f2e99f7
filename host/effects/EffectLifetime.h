#pragma once
// Components that effect templates carry so that an effect ends, vanishes
// and goes back to its pool by itself, scales its particles, shows up after
// a delay or draws its particles above the canvas that holds it. Going back
// to the pool is always ResourceManager::UnloadGameObject.
//
// Pooled effects are used again and again: each component re-arms when its
// object is handed out again (enabled), and its frame tasks end when the
// object goes back (deactivated), so a task of an earlier use never returns
// an object that was handed out again. A pool's template, which is
// deactivated before its first frame, never arms.
#include <map>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/particles/ParticleSystem.h"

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

// Scales the start size of the particle system on the same object.
class ParticleScalerFast : public engine::Component {
public:
    void Init();
    float Scale() const { return _scale; }
    void SetScale(float value);

private:
    engine::Ref<engine::ParticleSystem> _part;
    float _startSize = 0.0f;
    float _scale = 1.0f;
};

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

// Puts the particles under the nearest canvas above them one sorting order
// over that canvas, so they draw on top of it.
class UIParticleOrderLayer : public engine::Component {
public:
    void OnEnable() override;
};

// The five components for object templates, with their settings.
void RegisterEffectLifetimeTypes();
