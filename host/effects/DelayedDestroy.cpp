/*
 * Stamps the game time on enabling and on reset, then checks it each frame and unloads the object
 * when the delay has passed; with no current engine the clock reads 0.
 */
#include "host/effects/DelayedDestroy.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "host/resources/ResourceManager.h"

namespace {

double Now() { return engine::Engine::HasCurrent() ? engine::Engine::Current().time().time : 0.0; }

}  // namespace

void DelayedDestroy::OnEnable() { _startTime = static_cast<float>(Now()); }
void DelayedDestroy::reset() { _startTime = static_cast<float>(Now()); }

void DelayedDestroy::Update() {
    if (static_cast<float>(Now()) - _startTime > destroyDelay) ResourceManager::UnloadGameObject(gameObject());
}
