/*
 * Plugs this scene into the engine's shared gesture recogniser. Awake clears its state and
 * installs the two hit tests below, Update runs it once per frame, and OnDestroy clears it and
 * takes the tests out again. Since the recogniser is shared, destroying one such component unhooks
 * it for all.
 */
#include "host/input/GestureRecognizer.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/TouchGestures.h"
#include "engine/render/Camera.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/EventSystem.h"

namespace {

engine::GameObject* UiHit(glm::vec2 point) {
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es) return nullptr;
    std::vector<engine::RaycastResult> hits;
    es->RaycastAll(point, hits);
    // Hits whose object is gone are skipped; null tells the caller that no interface element was
    // hit.
    for (auto& h : hits)
        if (engine::GameObject* obj = h.gameObject.get()) return obj;
    return nullptr;
}

// The scene object under the finger, through the main camera.
engine::GameObject* ScenePick(glm::vec2 point) {
    engine::Camera* cam = engine::Camera::main();
    return cam ? engine::PickSceneObject(engine::CurrentWorld(), *cam, point) : nullptr;
}

}  // namespace

void GestureRecognizer::Awake() {
    auto& g = engine::TouchGestures::Shared();
    g.Reset();
    g.uiHit = UiHit;
    g.scenePick = ScenePick;
}

// Unscaled time keeps advancing at time scale 0, so gestures still work during a pause.
void GestureRecognizer::Update() { engine::TouchGestures::Shared().Process(engine::Time().unscaledTime); }

void GestureRecognizer::OnDestroy() {
    auto& g = engine::TouchGestures::Shared();
    g.Reset();
    g.uiHit = nullptr;
    g.scenePick = nullptr;
}
