#pragma once
// A ring or a filled disc (a fan) drawn from a sprite over part or all of
// a turn, with a hit test shaped like what it draws: a point in the ring's
// band hits, a point in its hole does not.
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/CanvasRaycastFilter.h"
#include "host/ui/BaseImage.h"

class CircleImage : public BaseImage, public engine::ICanvasRaycastFilter {
public:
    std::string_view typeName() const override { return "CircleImage"; }

    float fillPercent = 1.0f;
    bool fill = true;
    float thickness = 5.0f;
    int segements = 20;
    std::vector<glm::vec2> innerVertices;
    std::vector<glm::vec2> outterVertices;

    void Update() override;
    void OnPopulateMesh(engine::VertexHelper& vh) override;
    bool IsRaycastLocationValid(glm::vec2 screenPoint, const engine::Camera* eventCamera) override;

    // Edges of the polygon `vertices` (closed) that a ray from p toward +x crosses.
    static int RayCrossing(glm::vec2 p, const std::vector<glm::vec2>& vertices, int count);
    // Odd crossings of both lists: inside the band between them.
    static bool Contains(glm::vec2 p, const std::vector<glm::vec2>& outer, const std::vector<glm::vec2>& inner);
};
