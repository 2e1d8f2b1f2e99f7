#pragma once
// Collects what a camera sees of the scene: every active renderer on a layer
// in the camera's culling mask, one batch per renderer.
#include <vector>

#include "engine/render/DrawList.h"

namespace engine {

class Camera;
class World;

void CollectSceneBatches(const World& world, const Camera& camera, std::vector<DrawBatch>& out);

}  // namespace engine
