#pragma once
// Collects what a camera sees of the scene: every active renderer on a layer
// in the camera's culling mask. The triangles of all renderers with the same
// sorting layer and order are drawn farthest first, as one batch (placed
// among the camera's other batches by its triangles' mean distance), so
// solids and the ground they stand on overlap as they should.
#include <vector>

#include "engine/render/DrawList.h"

namespace engine {

class Camera;
class World;

void CollectSceneBatches(const World& world, const Camera& camera, std::vector<DrawBatch>& out);

// Sorts the triangles of calls that carry depths farthest first, into as
// few calls as the changes of texture allow. Calls without depths are kept
// as they are, ahead of the rest.
void SortTrianglesByDepth(std::vector<DrawCall>& calls);

}  // namespace engine
