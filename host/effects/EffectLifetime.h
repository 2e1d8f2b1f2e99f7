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
#include "host/effects/ParticleDelayedDestroy.h"
#include "host/effects/ParticleScalerFast.h"
#include "host/effects/DelayedDestroy.h"
#include "host/effects/DelayShow.h"
#include "host/effects/UIParticleOrderLayer.h"

// The five components for object templates, with their settings.
void RegisterEffectLifetimeTypes();
