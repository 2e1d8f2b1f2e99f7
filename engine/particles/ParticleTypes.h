#pragma once
// "ParticleSystem" and "ParticleSystemRenderer" for object templates, with
// their settings (the renderer's texture by content path).
namespace engine {
void RegisterParticleTypes();
}
