/*
 * Makes the effect components known to the shared component registry by name, together with the
 * settings a template may fill.
 */
#include "host/effects/EffectLifetime.h"

#include "engine/bundle/ComponentRegistry.h"

void RegisterEffectLifetimeTypes() {
    // The static's initializer runs on the first call only, so later calls register nothing again.
    static const bool once = [] {
        auto& reg = engine::ComponentRegistry::Shared();
        reg.Register<ParticleDelayedDestroy>("ParticleDelayedDestroy");
        reg.Register<ParticleScalerFast>("ParticleScalerFast")
            .Field(
                "_scale", [](const ParticleScalerFast& c) { return nlohmann::json(c.Scale()); },
                [](ParticleScalerFast& c, const nlohmann::json& j) {
                    // Anything but a number is refused before the component changes.
                    if (!j.is_number()) return false;
                    // Goes through SetScale so that a system already found by Init is resized too.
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
