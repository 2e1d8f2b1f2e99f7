/*
 * Registers the particle system and its renderer with the shared component registry, tying each
 * template setting to a member or to a pair of JSON getter and setter. The two custom setters
 * check the whole value first and return false on a wrong shape, leaving the component as it was.
 */
#include "engine/particles/ParticleTypes.h"

#include "engine/bundle/ComponentRegistry.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/bundle/TemplateRef.h"
#include "engine/particles/ParticleSystem.h"

namespace engine {

void RegisterParticleTypes() {
    // The static's initializer runs on the first call only, so further calls register nothing
    // twice.
    static const bool once = [] {
        using Json = nlohmann::json;
        auto& reg = ComponentRegistry::Shared();
        reg.Register<ParticleSystem>("ParticleSystem")
            .Field("duration", &ParticleSystem::duration)
            .Field("startLifetime", &ParticleSystem::startLifetime)
            .Field("startSize", &ParticleSystem::startSize)
            .Field("startSpeed", &ParticleSystem::startSpeed)
            .Field(
                "startColor",
                [](const ParticleSystem& p) {
                    return Json::array({p.startColor.r, p.startColor.g, p.startColor.b, p.startColor.a});
                },
                [](ParticleSystem& p, const Json& j) {
                    // Exactly four numbers are accepted, in the order r, g, b, a that the getter
                    // writes. All are checked before the assignment, since get<float> throws on a
                    // value such as a string.
                    if (!j.is_array() || j.size() != 4) return false;
                    for (const auto& v : j)
                        if (!v.is_number()) return false;
                    p.startColor = Color(j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>());
                    return true;
                })
            .Field("loop", &ParticleSystem::loop)
            .Field("playOnAwake", &ParticleSystem::playOnAwake)
            .Field("emissionRate", &ParticleSystem::emissionRate)
            .Field("maxParticles", &ParticleSystem::maxParticles)
            .Field("useUnscaledTime", &ParticleSystem::useUnscaledTime);
        reg.Register<ParticleSystemRenderer>("ParticleSystemRenderer")
            .Field("sortingLayerID", &ParticleSystemRenderer::sortingLayerID)
            .Field("sortingOrder", &ParticleSystemRenderer::sortingOrder)
            .Field(
                "texture",
                [](const ParticleSystemRenderer& r) {
                    // A texture without a name has no path to write, so it is saved as null and
                    // reads back as no texture.
                    return r.texture && !r.texture->name.empty()
                               ? TemplateRef{TemplateRef::Kind::Asset, r.texture->name, {}, {}}.ToJson()
                               : Json(nullptr);
                },
                [](ParticleSystemRenderer& r, const Json& j) {
                    if (j.is_null()) {
                        r.texture.reset();
                        return true;
                    }
                    TemplateRef ref;
                    // Only a malformed reference or one of another kind is refused.
                    if (!TemplateRef::Parse(j, ref) || ref.kind != TemplateRef::Kind::Asset) return false;
                    auto asset = std::dynamic_pointer_cast<TextureAsset>(LoadTemplateAsset(ref.path));
                    // A well-formed path that yields no texture asset clears the texture and still
                    // counts as accepted.
                    r.texture = asset ? asset->texture() : nullptr;
                    return true;
                })
            .TakesAssets(&TextureAsset::Accepts);
        return true;
    }();
    (void)once;
}

}  // namespace engine
