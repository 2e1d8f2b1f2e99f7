/*
 * Prepares the speeds and the renderer's material on the first frame, then derives each layer's
 * texture offset from the game time on update.
 */
#include "host/effects/WaterAnimation.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace {

float Now() { return engine::Engine::HasCurrent() ? static_cast<float>(engine::Engine::Current().time().time) : 0.0f; }

}  // namespace

void WaterAnimation::Start() {
    // The speeds are changed in place, so a speed of 2 is 0.2 afterwards.
    for (glm::vec2* s : {&texture1Speed, &texture2Speed, &bumpMap1Speed, &bumpMap2Speed, &distortSpeed}) *s /= 10.0f;
    if (auto* r = gameObject()->GetComponent<engine::Renderer>()) {
        renderer2 = r->RefAs<engine::Renderer>();
        mat = &r->material();
    }
}

void WaterAnimation::Update() {
    // mat is a plain pointer to the renderer's material, so the renderer reference is checked
    // before it is used.
    if (!mat || !renderer2) return;
    const float t = Now();
    struct Layer { const char* name; glm::vec2* speed; glm::vec2* uv; };
    const Layer layers[] = {{"_Texture1", &texture1Speed, &texture1UV},
                            {"_Texture2", &texture2Speed, &texture2UV},
                            {"_BumpMap1", &bumpMap1Speed, &bumpMap1UV},
                            {"_BumpMap2", &bumpMap2Speed, &bumpMap2UV}};
    // Layers with no speed, or which the material does not declare, keep the offset they have.
    for (const Layer& l : layers)
        if (mat->HasProperty(l.name) && (l.speed->x != 0.0f || l.speed->y != 0.0f)) {
            *l.uv = {t * l.speed->x, t * l.speed->y};
            mat->SetTextureOffset(l.name, *l.uv);
        }
    // The distortion only ever moves along y.
    if (mat->HasProperty("_DistortionMap") && distortSpeed.y != 0.0f) {
        // The x offset is carried over as it is.
        distortUV = {distortUV.x, t * distortSpeed.y};
        mat->SetTextureOffset("_DistortionMap", distortUV);
    }
}
