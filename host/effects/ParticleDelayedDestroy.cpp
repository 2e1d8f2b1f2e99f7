#include "host/effects/ParticleDelayedDestroy.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "host/resources/ResourceManager.h"

// A pool's template is enabled when it is made and parked before its first
// frame: the first arming waits for the first frame (Start), so the
// template never arms; every later enabling arms at once.
void ParticleDelayedDestroy::Start() {
    started_ = true;
    Arm();
}

void ParticleDelayedDestroy::OnEnable() {
    if (started_) Arm();
}

void ParticleDelayedDestroy::Arm() {
    _delays.clear();
    std::vector<engine::ParticleSystem*> parts;
    gameObject()->GetComponentsInChildren(parts, true);
    for (auto* p : parts) {
        p->loop = false;
        _delays[p] = p->duration + p->startLifetime;
    }
    longest_ = 0.0f;
    for (auto& [part, seconds] : _delays) {
        StartTask(DelayedStop(part->gameObject()->ref(), seconds));
        longest_ = std::max(longest_, seconds);
    }
    // Renderers keep the template's flags (restored when the effect goes
    // back), so the effect stays visible until its particles stop.
    StartTask(DelayedDestroyTask(longest_));
}

void ParticleDelayedDestroy::OnDisable() { StopAllTasks(); }

engine::Task ParticleDelayedDestroy::DelayedStop(engine::Ref<engine::GameObject> target, float seconds) {
    co_await engine::WaitSeconds{seconds};
    if (engine::GameObject* o = target.get())
        if (auto* p = o->GetComponent<engine::ParticleSystem>()) p->Stop();
}

engine::Task ParticleDelayedDestroy::DelayedDestroyTask(float seconds) {
    co_await engine::WaitSeconds{seconds};
    // The component stays (a pooled effect arms again on its next use).
    ResourceManager::UnloadGameObject(gameObject());
}
