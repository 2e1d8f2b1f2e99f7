#pragma once
// Scene renderers: components that draw in the world through cameras whose
// culling mask includes their object's layer. They sort by sorting layer,
// then sorting order, then distance from the camera (farther first).
#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"

namespace engine {

class Camera;

class Renderer : public Component {
public:
    int sortingLayerID = 0;
    int sortingOrder = 0;
    // The material it draws with, perhaps shared with other renderers.
    std::shared_ptr<Material> sharedMaterial;
    // The material to write to: the first call gives the renderer its own
    // copy of the shared one (or a new "Hidden/BlitCopy" one); later calls
    // give the same copy until another shared material is assigned.
    Material& material();
    // The texture drawn for t: shifted and scaled by the material's
    // "_MainTex" offset and scale when it has them.
    std::shared_ptr<Texture> DrawnTexture(const std::shared_ptr<Texture>& t) const {
        return sharedMaterial ? sharedMaterial->DrawnTexture(t) : t;
    }
    // Appends this renderer's triangles as seen by the camera.
    void Build(const Camera& camera, std::vector<DrawCall>& out) const;
    // The same with the camera's projection taken once for many renderers.
    virtual void Build(const Camera& camera, const ScreenProjector& view, std::vector<DrawCall>& out) const = 0;

    // Renderers that may sit under an overlay canvas (particles): there they
    // draw in the overlay pass, in screen pixels, in that canvas's place
    // among the canvases, and not through the cameras.
    virtual bool DrawsInOverlay() const { return false; }
    virtual void BuildOverlay(std::vector<DrawCall>& /*out*/) const {}
    // The canvas walk marks them each frame; a mark of an older walk is stale.
    void MarkOverlay() const { overlayPass_ = OverlayPass(); }
    bool InOverlay() const { return overlayPass_ != 0 && overlayPass_ == OverlayPass(); }
    static uint64_t& OverlayPass();

private:
    const Material* ownMaterial_ = nullptr;
    mutable uint64_t overlayPass_ = 0;
};

class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::White();
    bool flipX = false, flipY = false;
    using Renderer::Build;
    void Build(const Camera& camera, const ScreenProjector& view, std::vector<DrawCall>& out) const override;
};

// Triangles in local space. A triangle's front is the side from which its
// corners run counter-clockwise.
struct Mesh {
    std::string name;
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec2> uv;       // optional, one per vertex
    std::vector<Color> colors;       // optional, one per vertex
    std::vector<int> triangles;

    // Built-in shapes, shared: a 1 x 1 plane in x-z facing +y, made of a
    // grid of cells (small cells keep the farthest-first drawing right for
    // things standing on it), and a 1 x 1 x 1 cube about the origin.
    static std::shared_ptr<Mesh> Plane();
    static std::shared_ptr<Mesh> Cube();
    // "Plane" or "Cube", else none.
    static std::shared_ptr<Mesh> BuiltIn(const std::string& name);
};

class MeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Texture> texture;  // none: flat colours
    Color color = Color::White();
    // Shaded by a fixed light from above, so faces of a solid tell apart.
    bool lit = true;
    // Back faces (seen from behind) are not drawn.
    bool cullBack = true;
    using Renderer::Build;
    void Build(const Camera& camera, const ScreenProjector& view, std::vector<DrawCall>& out) const override;
};

// The light of lit meshes: direction toward the light, and the share of
// the colour a face turned away keeps.
inline const glm::vec3 kSceneLightDirection = glm::normalize(glm::vec3(0.35f, 0.85f, -0.4f));
constexpr float kSceneAmbient = 0.45f;

// The call a scene renderer appends its triangles to: the last one when it
// has the same texture and carries depths, else a new one.
DrawCall& SceneCallFor(std::vector<DrawCall>& out, const std::shared_ptr<Texture>& texture);

// Projects world-space triangles to the screen through a camera; triangles
// with a corner outside the near and far planes are dropped. Each kept
// triangle's depth (its corners' mean distance) goes to out.depths.
void ProjectTriangles(const Camera& camera, const std::vector<glm::vec3>& world, const std::vector<Color>& colors,
                      const std::vector<glm::vec2>& uv, const std::vector<int>& indices, DrawCall& out);

}  // namespace engine
