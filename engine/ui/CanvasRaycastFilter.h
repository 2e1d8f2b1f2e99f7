#pragma once
// A component that decides whether a screen point may hit the graphics of
// its object and everything below it (masks, canvas groups, shaped images).
#include <glm/vec2.hpp>

namespace engine {

class Camera;

class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(glm::vec2 screenPoint, const Camera* eventCamera) = 0;
};

}  // namespace engine
