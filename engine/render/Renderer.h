#pragma once
// Scene renderers: components that draw in the world through cameras whose
// culling mask includes their object's layer. They sort by sorting layer,
// then sorting order, then distance from the camera (farther first).
#include <glm/glm.hpp>

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/DrawList.h"
#include "engine/render/Sprite.h"

namespace engine {

class Camera;

class Renderer : public Component {
public:
    int sortingLayerID = 0;
    int sortingOrder = 0;
    // Appends this renderer's triangles as seen by the camera.
    virtual void Build(const Camera& camera, std::vector<DrawCall>& out) const = 0;
};

class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::White();
    bool flipX = false, flipY = false;
    void Build(const Camera& camera, std::vector<DrawCall>& out) const override;
};

struct Mesh {
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec2> uv;       // optional, one per vertex
    std::vector<Color> colors;       // optional, one per vertex
    std::vector<int> triangles;
};

class MeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Texture> texture;  // none: flat colours
    Color color = Color::White();
    void Build(const Camera& camera, std::vector<DrawCall>& out) const override;
};

// Projects world-space triangles to the screen through a camera; triangles
// with a corner behind the near plane are dropped.
void ProjectTriangles(const Camera& camera, const std::vector<glm::vec3>& world, const std::vector<Color>& colors,
                      const std::vector<glm::vec2>& uv, const std::vector<int>& indices, DrawCall& out);

}  // namespace engine
