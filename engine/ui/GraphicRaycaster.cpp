/*
 * Finds the graphics under a screen point by walking draw batches backwards, so what was drawn
 * last is reported first. A raycaster brings the canvases up to date, keeps the batches sorted
 * under its own canvas and passes them to RaycastBatches, which runs the cheap tests before the
 * filters.
 */
#include "engine/ui/GraphicRaycaster.h"

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UIRenderer.h"

namespace engine {

Canvas* GraphicRaycaster::canvas() const { return gameObject() ? gameObject()->GetComponent<Canvas>() : nullptr; }

Camera* GraphicRaycaster::eventCamera() const {
    auto* c = canvas();
    return c ? c->eventCamera() : nullptr;
}

// Appends to the results and does not clear them, so hits from several calls can share one list.
void RaycastBatches(const std::vector<UIBatch>& batches, glm::vec2 sp, std::vector<RaycastResult>& results) {
    for (auto b = batches.rbegin(); b != batches.rend(); ++b) {
        if (!b->canvas || !b->canvas->gameObject()) continue;
        GraphicRaycaster* module = nullptr;
        for (auto* r : b->canvas->gameObject()->GetComponents<GraphicRaycaster>())
            if (r->isActiveAndEnabled()) module = r;
        // Without an enabled raycaster the whole batch is passed over; with several, the last one
        // is reported as the module.
        if (!module) continue;
        const Camera* cam = b->camera;
        if (cam && !cam->pixelRect().Contains(sp)) continue;
        for (auto it = b->items.rbegin(); it != b->items.rend(); ++it) {
            Graphic* g = it->graphic;
            if (!g || !g->raycastTarget || !g->isActiveAndEnabled()) continue;
            RectTransform* rt = g->rectTransform();
            glm::vec3 world;
            if (!rt || !RectTransformUtility::ScreenPointToWorldPointInRectangle(rt, sp, cam, world)) continue;
            // The rectangle is in local space, so the world point is brought there first, which
            // takes care of rotation and scale.
            if (!rt->rect().Contains(glm::vec2(rt->InverseTransformPoint(world)))) continue;
            if (!g->Raycast(sp, cam)) continue;
            RaycastResult r;
            r.gameObject = g->gameObject()->ref();
            r.module = module->RefAs<GraphicRaycaster>();
            // Depth along the view direction, not straight-line length: from the origin facing
            // (0,0,1), a hit at (3,0,4) is 4 away, not 5. Without a camera it is 0.
            r.distance = cam ? glm::dot(world - cam->transform()->position(), cam->forward()) : 0.0f;
            r.depth = g->depth();
            r.sortingLayer = b->sortingLayer;
            r.sortingOrder = b->sortingOrder;
            r.worldPosition = world;
            r.worldNormal = rt->rotation() * glm::vec3(0, 0, -1);
            r.screenPosition = sp;
            results.push_back(std::move(r));
        }
    }
}

void GraphicRaycaster::Raycast(glm::vec2 sp, std::vector<RaycastResult>& results) {
    auto* c = canvas();
    if (!c || !gameObject()->world()) return;
    // Must come before collecting, so that the batches reflect this moment's layout.
    UIRenderer::UpdateCanvases(*gameObject()->world());
    auto batches = UIRenderer::CollectBatches(*gameObject()->world());
    std::vector<UIBatch> mine;
    for (auto& b : batches)
        if (b.canvas == c) mine.push_back(std::move(b));
    RaycastBatches(mine, sp, results);
}

}  // namespace engine
