#include "host/input/GestureRecognizer.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/TouchGestures.h"
#include "engine/ui/EventSystem.h"

namespace {

engine::GameObject* UiHit(glm::vec2 point) {
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es) return nullptr;
    std::vector<engine::RaycastResult> hits;
    es->RaycastAll(point, hits);
    for (auto& h : hits)
        if (engine::GameObject* obj = h.gameObject.get()) return obj;
    return nullptr;
}

}  // namespace

void GestureRecognizer::Awake() {
    auto& g = engine::TouchGestures::Shared();
    g.Reset();
    g.uiHit = UiHit;
}

void GestureRecognizer::Update() { engine::TouchGestures::Shared().Process(engine::Time().unscaledTime); }

void GestureRecognizer::OnDestroy() {
    auto& g = engine::TouchGestures::Shared();
    g.Reset();
    g.uiHit = nullptr;
}
