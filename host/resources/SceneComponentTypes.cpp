/*
 * Registers the camera, sprite renderer and mesh renderer with the shared component registry, so
 * that their fields can be written to JSON and read back by name. Plain members are bound by
 * pointer, while enums, rectangles, sprites and meshes use a getter and setter pair. A setter
 * returns false to refuse a value. Sprites are loaded through ResourceManager and mesh assets
 * through the engine's template loader.
 */
#include "host/resources/SceneComponentTypes.h"

#include "engine/bundle/MeshAsset.h"
#include "engine/bundle/TemplateRef.h"
#include "engine/bundle/ComponentFields.h"
#include "engine/bundle/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "host/resources/ResourceManager.h"

namespace {

using Json = nlohmann::json;

using engine::fields::ColorField;

// Shared by both renderers so that their sorting fields keep the same JSON names. T must have
// members sortingLayerID and sortingOrder.
template <class T>
void SortingFields(engine::ComponentRegistry::Builder<T>& b) {
    b.Field("sortingLayerID", &T::sortingLayerID).Field("sortingOrder", &T::sortingOrder);
}

// The position in this table is the numeric value of the engine::CameraClearFlags enumerator, in
// both directions. Its order must follow the enum, and a new entry also needs the loop bound in
// the setter raised.
const char* kClearFlags[] = {"SolidColor", "Depth", "Nothing"};

}  // namespace

void RegisterSceneComponentTypes() {
    // A local static is initialised once, even with several threads, so repeated calls of this
    // function do not register the types again.
    static const bool once = [] {
        auto& r = engine::ComponentRegistry::Shared();
        using engine::Camera;
        auto cam = r.Register<Camera>("Camera");
        cam.Field("orthographic", &Camera::orthographic)
            .Field("orthographicSize", &Camera::orthographicSize)
            .Field("fieldOfView", &Camera::fieldOfView)
            .Field("nearClipPlane", &Camera::nearClipPlane)
            .Field("farClipPlane", &Camera::farClipPlane)
            .Field("depth", &Camera::depth)
            .Field("cullingMask", &Camera::cullingMask)
            .Field(
                "clearFlags", [](const Camera& c) { return Json(kClearFlags[static_cast<int>(c.clearFlags)]); },
                [](Camera& c, const Json& j) {
                    if (!j.is_string()) return false;
                    // The match is exact and case-sensitive: "Depth" stops at k = 1 and stores the
                    // enumerator with value 1, while "depth" matches nothing and leaves the flags
                    // as they were.
                    for (int k = 0; k < 3; ++k)
                        if (j.get<std::string>() == kClearFlags[k]) {
                            c.clearFlags = static_cast<engine::CameraClearFlags>(k);
                            return true;
                        }
                    return false;
                })
            .Field(
                "rect", [](const Camera& c) { return Json{c.rect.x, c.rect.y, c.rect.width, c.rect.height}; },
                [](Camera& c, const Json& j) {
                    if (!j.is_array() || j.size() != 4) return false;
                    // Every element is checked before the rectangle is assigned, because
                    // get<float>() throws on a non-number and a refused value must leave the old
                    // rectangle whole.
                    for (const auto& v : j)
                        if (!v.is_number()) return false;
                    // The order is x, y, width, height, as the getter writes it: [0, 0, 0.5, 1]
                    // gives width 0.5 and height 1.
                    c.rect = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
                    return true;
                });
        ColorField(cam, "backgroundColor", &Camera::backgroundColor);

        using engine::SpriteRenderer;
        auto sprite = r.Register<SpriteRenderer>("SpriteRenderer");
        sprite
            .Field(
                "sprite", [](const SpriteRenderer& s) { return Json(s.sprite ? s.sprite->name : std::string()); },
                [](SpriteRenderer& s, const Json& j) {
                    if (!j.is_string()) return false;
                    const std::string path = j.get<std::string>();
                    // The getter writes an empty string when there is no sprite. Reading one is
                    // accepted and leaves the current sprite in place.
                    if (path.empty()) return true;
                    auto* rm = ResourceManager::Instance();
                    // Without a manager, or when the load gives nothing, the sprite becomes null
                    // and the field still counts as accepted.
                    s.sprite = rm ? rm->LoadSprite(path) : nullptr;
                    return true;
                })
            .CopyAs([](const SpriteRenderer& from, SpriteRenderer& to) { to.sprite = from.sprite; })
            .Field("flipX", &SpriteRenderer::flipX)
            .Field("flipY", &SpriteRenderer::flipY);
        ColorField(sprite, "color", &SpriteRenderer::color);
        SortingFields(sprite);

        using engine::MeshRenderer;
        auto mesh = r.Register<MeshRenderer>("MeshRenderer");
        // "Plane" or "Cube", or a mesh asset {"asset": "Models/Table.obj"}.
        mesh.Field(
                "mesh",
                [](const MeshRenderer& m) {
                    if (!m.mesh) return Json(std::string());
                    // Compares the mesh objects, not just their names: an asset mesh that happens
                    // to be named "Cube" is still written as an asset reference.
                    if (engine::Mesh::BuiltIn(m.mesh->name) == m.mesh) return Json(m.mesh->name);
                    return engine::TemplateRef{engine::TemplateRef::Kind::Asset, m.mesh->name, {}, {}}.ToJson();
                },
                [](MeshRenderer& m, const Json& j) {
                    if (engine::TemplateRef::Looks(j)) {
                        engine::TemplateRef ref;
                        // A malformed reference or one of another kind is refused before the mesh
                        // is touched.
                        if (!engine::TemplateRef::Parse(j, ref) || ref.kind != engine::TemplateRef::Kind::Asset)
                            return false;
                        auto asset = std::dynamic_pointer_cast<engine::MeshAsset>(engine::LoadTemplateAsset(ref.path));
                        // From here the old mesh is gone: a failed load, or an asset that is not a
                        // mesh, leaves null and returns false.
                        m.mesh = asset ? asset->mesh() : nullptr;
                        return m.mesh != nullptr;
                    }
                    if (!j.is_string()) return false;
                    const std::string name = j.get<std::string>();
                    // An empty name is the getter's form for "no mesh", so it clears the mesh and
                    // counts as success.
                    if (name.empty()) {
                        m.mesh = nullptr;
                        return true;
                    }
                    // An unknown name gives null, which replaces the old mesh and makes the setter
                    // report failure.
                    m.mesh = engine::Mesh::BuiltIn(name);
                    return m.mesh != nullptr;
                })
            .TakesAssets(&engine::MeshAsset::Accepts)
            .CopyAs([](const MeshRenderer& from, MeshRenderer& to) { to.mesh = from.mesh; })
            .Field("lit", &MeshRenderer::lit)
            .Field("cullBack", &MeshRenderer::cullBack);
        ColorField(mesh, "color", &MeshRenderer::color);
        SortingFields(mesh);
        return true;
    }();
    (void)once;
}
