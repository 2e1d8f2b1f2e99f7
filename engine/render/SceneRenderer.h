#pragma once
// Collects what a camera sees of the scene: every active renderer on a layer
// in the camera's culling mask. The triangles of all renderers with the same
// sorting layer and order are drawn farthest first, as one batch (placed
// among the camera's other batches by its triangles' mean distance), so
// solids and the ground they stand on overlap as they should.
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/DrawList.h"

namespace engine {

class Camera;
class GameObject;
class World;

void CollectSceneBatches(const World& world, const Camera& camera, std::vector<DrawBatch>& out);

// The object whose scene renderer is nearest the camera under a screen
// point (pixels, y up), among those the camera draws; none when no
// triangle covers it.
GameObject* PickSceneObject(const World& world, const Camera& camera, glm::vec2 screen);

// Sorts the triangles of calls that carry depths farthest first, into as
// few calls as the changes of texture allow. Calls without depths are kept
// as they are, ahead of the rest.
void SortTrianglesByDepth(std::vector<DrawCall>& calls);

}  // namespace engine
