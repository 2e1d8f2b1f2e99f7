/*
 * Init records the particle system and its start size; SetScale multiplies that recorded size, so
 * repeated SetScale calls do not compound.
 */
#include "host/effects/ParticleScalerFast.h"

#include "engine/core/GameObject.h"

void ParticleScalerFast::Init() {
    if (auto* p = gameObject()->GetComponent<engine::ParticleSystem>()) {
        _part = p->RefAs<engine::ParticleSystem>();
        _startSize = p->startSize;
    }
}

void ParticleScalerFast::SetScale(float value) {
    _scale = value;
    // Before Init has found a system only the number is kept.
    if (engine::ParticleSystem* p = _part.get()) p->startSize = _startSize * value;
}
