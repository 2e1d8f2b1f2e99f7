/*
 * Scales the speeds once on the first frame, then sets both bump map offsets from the game time on
 * each update.
 */
#include "host/effects/ShadowAnimation.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace {

float Now() { return engine::Engine::HasCurrent() ? static_cast<float>(engine::Engine::Current().time().time) : 0.0f; }

}  // namespace

void ShadowAnimation::Start() {
    // Divided in place: a speed of 5 reads 0.5 from here on.
    bumpMap1Speed /= 10.0f;
    bumpMap2Speed /= 10.0f;
    if (auto* r = gameObject()->GetComponent<engine::Renderer>()) renderer2 = r->RefAs<engine::Renderer>();
}

void ShadowAnimation::Update() {
    engine::Renderer* r = renderer2.get();
    if (!r) return;
    const float t = Now();
    // Taken from total time, not added up, so frame rate does not matter.
    bumpMap1UV = t * bumpMap1Speed;
    bumpMap2UV = t * bumpMap2Speed;
    r->material().SetTextureOffset("_BumpMap1", bumpMap1UV);
    r->material().SetTextureOffset("_BumpMap2", bumpMap2UV);
}
