#pragma once
#include "engine/core/Ref.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/core/Component.h"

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
