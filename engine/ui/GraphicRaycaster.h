#pragma once
// Makes a canvas's graphics hittable by pointers. A canvas that sorts on
// its own (a root, or a nested canvas with overrideSorting) needs one for
// its graphics to receive events.
#include <vector>

#include "engine/ui/EventData.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class Canvas;
struct UIBatch;

class GraphicRaycaster : public UIBehaviour {
public:
    std::string_view typeName() const override { return "GraphicRaycaster"; }

    Canvas* canvas() const;
    Camera* eventCamera() const;
    // This canvas's graphics under the point, topmost first.
    void Raycast(glm::vec2 screenPoint, std::vector<RaycastResult>& results);
};

// Hits at a screen point among batches in drawing order, topmost first.
// Only batches whose sorting canvas has an enabled raycaster take part;
// graphics must be raycast targets, contain the point, and pass every
// raycast filter above them.
void RaycastBatches(const std::vector<UIBatch>& batches, glm::vec2 screenPoint, std::vector<RaycastResult>& results);

}  // namespace engine
