#include "host/effects/EffectLifetime.h"

#include <algorithm>
#include <vector>

#include "engine/bundle/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "host/resources/ResourceManager.h"

namespace {

double Now() { return engine::Engine::HasCurrent() ? engine::Engine::Current().time().time : 0.0; }

}  // namespace

// ---- ParticleDelayedDestroy ----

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

// ---- ParticleScalerFast ----

void ParticleScalerFast::Init() {
    if (auto* p = gameObject()->GetComponent<engine::ParticleSystem>()) {
        _part = p->RefAs<engine::ParticleSystem>();
        _startSize = p->startSize;
    }
}

void ParticleScalerFast::SetScale(float value) {
    _scale = value;
    if (engine::ParticleSystem* p = _part.get()) p->startSize = _startSize * value;
}

// ---- DelayedDestroy ----

void DelayedDestroy::OnEnable() { _startTime = static_cast<float>(Now()); }
void DelayedDestroy::reset() { _startTime = static_cast<float>(Now()); }

void DelayedDestroy::Update() {
    if (static_cast<float>(Now()) - _startTime > destroyDelay) ResourceManager::UnloadGameObject(gameObject());
}

// ---- DelayShow ----

void DelayShow::Awake() {
    RegisterMethod("DelayFunc", [this] { DelayFunc(); });
}

void DelayShow::Start() {
    started_ = true;
    Arm();
}

void DelayShow::Arm() {
    waiting_ = true;
    hiding_ = true;
    gameObject()->SetActive(false);
    hiding_ = false;
    CancelInvoke("DelayFunc");
    Invoke("DelayFunc", delayTime);
}

// A later hand-out arms again; the showing by DelayFunc does not.
void DelayShow::OnEnable() {
    if (started_ && !waiting_) Arm();
    else waiting_ = false;
}

// Deactivated by someone else (back to the pool): the pending call goes.
void DelayShow::OnDisable() {
    if (hiding_) return;
    CancelInvoke("DelayFunc");
    waiting_ = false;
}

void DelayShow::DelayFunc() { gameObject()->SetActive(true); }

// ---- UIParticleOrderLayer ----

void UIParticleOrderLayer::OnEnable() {
    engine::Canvas* canvas = nullptr;
    for (engine::GameObject* o = gameObject(); o && !canvas; o = o->parent()) canvas = o->GetComponent<engine::Canvas>();
    if (!canvas) return;
    std::vector<engine::ParticleSystem*> parts;
    gameObject()->GetComponentsInChildren(parts, true);
    for (auto* p : parts)
        if (auto* r = p->gameObject()->GetComponent<engine::ParticleSystemRenderer>()) r->sortingOrder = canvas->sortingOrder + 1;
}

void RegisterEffectLifetimeTypes() {
    static const bool once = [] {
        auto& reg = engine::ComponentRegistry::Shared();
        reg.Register<ParticleDelayedDestroy>("ParticleDelayedDestroy");
        reg.Register<ParticleScalerFast>("ParticleScalerFast")
            .Field(
                "_scale", [](const ParticleScalerFast& c) { return nlohmann::json(c.Scale()); },
                [](ParticleScalerFast& c, const nlohmann::json& j) {
                    if (!j.is_number()) return false;
                    c.SetScale(j.get<float>());
                    return true;
                });
        reg.Register<DelayedDestroy>("DelayedDestroy").Field("destroyDelay", &DelayedDestroy::destroyDelay);
        reg.Register<DelayShow>("DelayShow").Field("delayTime", &DelayShow::delayTime);
        reg.Register<UIParticleOrderLayer>("UIParticleOrderLayer");
        return true;
    }();
    (void)once;
}
