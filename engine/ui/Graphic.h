#pragma once
// Base of everything a canvas draws. A graphic fills a mesh in its
// rectangle's local space (OnPopulateMesh); the canvas multiplies its
// vertex colours by the cross-fade colour and the canvas groups' alpha,
// clips it by the rect masks above it and draws it in hierarchy order.
#include <glm/glm.hpp>

#include <memory>
#include <vector>

#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Camera;
class Canvas;
class RectTransform;

struct UIVertex {
    glm::vec3 position{0.0f};
    Color color;
    glm::vec2 uv{0.0f};
};

// A mesh under construction: vertices and triangles.
class VertexHelper {
public:
    void Clear() { verts_.clear(); indices_.clear(); }
    int currentVertCount() const { return static_cast<int>(verts_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }
    void AddVert(glm::vec3 position, Color color, glm::vec2 uv) { verts_.push_back({position, color, uv}); }
    void AddVert(const UIVertex& v) { verts_.push_back(v); }
    void AddTriangle(int a, int b, int c) { indices_.insert(indices_.end(), {a, b, c}); }
    // Four corners in order; two triangles (0,1,2) and (2,3,0).
    void AddQuad(const UIVertex (&q)[4]);
    UIVertex GetVert(int i) const { return verts_.at(static_cast<size_t>(i)); }
    void SetVert(int i, const UIVertex& v) { verts_.at(static_cast<size_t>(i)) = v; }
    const std::vector<UIVertex>& vertices() const { return verts_; }
    const std::vector<int>& indices() const { return indices_; }

private:
    std::vector<UIVertex> verts_;
    std::vector<int> indices_;
};

struct UISubMesh {
    std::shared_ptr<Texture> texture;  // none: flat colour
    std::vector<UIVertex> vertices;
    std::vector<int> indices;
};

class Graphic : public UIBehaviour {
public:
    std::string_view typeName() const override { return "Graphic"; }

    void Awake() override;

    const Color& color() const { return color_; }
    virtual void SetColor(Color c);
    bool raycastTarget = true;
    // The material it draws with; several graphics may share one.
    std::shared_ptr<Material> material;
    // The material to write to: the first call gives the graphic its own
    // copy of the shared one (or a new "UI/Default" one), so a write never
    // reaches the other graphics that share it; later calls give the same
    // copy until another material is assigned.
    Material& writableMaterial();

    RectTransform* rectTransform() const;
    Canvas* canvas() const;
    // Place in the last drawn order of all canvases (higher is on top); -1
    // before it was first drawn.
    int depth() const { return depth_; }

    virtual std::shared_ptr<Texture> mainTexture() const { return nullptr; }
    // Fills the mesh for the current rectangle; the default is a quad over
    // it in the graphic's colour.
    virtual void OnPopulateMesh(VertexHelper& vh);
    // The meshes to draw, each with its texture.
    virtual void BuildSubMeshes(std::vector<UISubMesh>& out);

    // Builds the graphic's meshes afresh, keeps them as its last mesh and
    // runs the post-rebuild hooks. The canvas update rebuilds every dirty
    // graphic of its tree each frame, drawn or not, so hit tests against
    // the last mesh hold without a drawn frame; drawing rebuilds too.
    void Rebuild();
    const std::vector<UISubMesh>& lastMesh() const { return lastMesh_; }
    // Whether the graphic changed (or its rectangle did) since the last rebuild.
    bool NeedsRebuild() const;
    // Run after every rebuild, with the fresh mesh in lastMesh().
    UIEvent<> onRebuilt;

    virtual void SetVerticesDirty() { verticesDirty_ = true; }
    virtual void SetLayoutDirty() {}
    virtual void SetMaterialDirty() {}
    void SetAllDirty() { SetVerticesDirty(); SetLayoutDirty(); SetMaterialDirty(); }
    bool verticesDirty() const { return verticesDirty_; }
    virtual void SetNativeSize() {}

    // Whether a screen point that lies in the rectangle hits this graphic:
    // every raycast filter at and above it must agree (masks, groups, shaped
    // graphics), up to the nearest canvas that sorts on its own.
    virtual bool Raycast(glm::vec2 screenPoint, const Camera* eventCamera);

    // Fades the canvas colour (which multiplies the graphic's colour)
    // towards a target on the engine clock; duration 0 sets it at once.
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB = true);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    Color canvasRendererColor() const;

    // For the canvas update: where this graphic stands in the drawing.
    void SetDepth(int d) { depth_ = d; }

protected:
    // After every rebuild, before onRebuilt: subclasses that read their
    // fresh mesh (hit areas, line bounds) override it.
    virtual void OnRebuilt() {}

    Color color_ = Color::White();
    bool verticesDirty_ = true;

private:
    struct Fade {
        Color from = Color::White(), to = Color::White();
        double start = 0, duration = 0;
        bool unscaled = true;
    };
    Fade fade_;
    int depth_ = -1;
    const Material* ownMaterial_ = nullptr;
    std::vector<UISubMesh> lastMesh_;
    bool built_ = false;
    glm::vec2 builtSize_{0.0f}, builtPivot_{0.0f};
};

// A graphic that rect masks above it clip.
class MaskableGraphic : public Graphic {
public:
    std::string_view typeName() const override { return "MaskableGraphic"; }
    bool maskable = true;
};

}  // namespace engine
