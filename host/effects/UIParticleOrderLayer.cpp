/*
 * On each enabling finds the nearest canvas and sets the order of the particle renderers below
 * this object from it.
 */
#include "host/effects/UIParticleOrderLayer.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Canvas.h"

void UIParticleOrderLayer::OnEnable() {
    engine::Canvas* canvas = nullptr;
    // The search starts at the object itself and stops at the first canvas on the way up; with
    // none, the orders stay.
    for (engine::GameObject* o = gameObject(); o && !canvas; o = o->parent()) canvas = o->GetComponent<engine::Canvas>();
    if (!canvas) return;
    std::vector<engine::ParticleSystem*> parts;
    gameObject()->GetComponentsInChildren(parts, true);
    for (auto* p : parts)
        if (auto* r = p->gameObject()->GetComponent<engine::ParticleSystemRenderer>()) r->sortingOrder = canvas->sortingOrder + 1;
}
