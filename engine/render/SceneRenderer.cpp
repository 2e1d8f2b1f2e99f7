#include "engine/render/SceneRenderer.h"

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

void Visit(GameObject* o, const Camera& cam, const glm::vec3& camPos, const glm::vec3& fwd,
           std::vector<DrawBatch>& out) {
    if (!o->activeInHierarchy()) return;
    if (cam.Draws(o->layer)) {
        for (auto* r : o->GetComponents<Renderer>()) {
            if (!r->isActiveAndEnabled()) continue;
            DrawBatch b;
            b.sortingLayer = r->sortingLayerID;
            b.sortingOrder = r->sortingOrder;
            b.distance = glm::dot(o->transform()->position() - camPos, fwd);
            b.sequence = out.size();
            r->Build(cam, b.calls);
            if (!b.calls.empty()) out.push_back(std::move(b));
        }
    }
    for (auto* ch : o->children()) Visit(ch, cam, camPos, fwd, out);
}

}  // namespace

void CollectSceneBatches(const World& world, const Camera& camera, std::vector<DrawBatch>& out) {
    const glm::vec3 pos = camera.transform()->position();
    const glm::vec3 fwd = camera.forward();
    for (auto* r : world.Roots()) Visit(r, camera, pos, fwd, out);
}

}  // namespace engine
