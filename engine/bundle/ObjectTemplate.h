#pragma once
// Object templates: scene objects with their components and fields, in a
// JSON text form that the content pipeline checks and compiles (to CBOR)
// into bundles, and that instantiates into the scene graph.
//
//   {"name": "Panel", "active": true, "layer": 5, "tag": "",
//    "transform": {"type": "Transform", "position": [0,0,0],
//                  "rotation": [0,0,0] (Euler degrees) or [x,y,z,w],
//                  "scale": [1,1,1], ...fields of a registered transform type},
//    "components": [{"type": "Image", "enabled": true, ...fields}],
//    "children": [ ...objects of the same form ]}
//
// Component types and fields are looked up in ComponentRegistry. A type or
// field it does not know is reported and skipped; the rest of the object is
// still made. A field may name another object or component of the same
// template, an asset, or a method to call (TemplateRef.h).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/bundle/Asset.h"
#include "engine/core/GameObject.h"

namespace engine {

class World;

struct TemplateComponent {
    std::string type;
    bool enabled = true;
    nlohmann::json fields = nlohmann::json::object();
};

struct TemplateNode {
    std::string name;
    bool active = true;
    int layer = 0;
    std::string tag;
    std::string transformType;  // empty: the plain transform
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    nlohmann::json transformFields = nlohmann::json::object();
    std::vector<TemplateComponent> components;
    std::vector<TemplateNode> children;
};

// Bounds on what a template may hold (outside bytes).
constexpr int kMaxTemplateDepth = 64;
constexpr size_t kMaxTemplateNodes = 100000;

// The JSON form (already parsed) to a node tree. False with a reason for a
// form that does not match the layout above.
bool ParseTemplate(const nlohmann::json& json, TemplateNode& out, std::string* error = nullptr);
nlohmann::json TemplateToJson(const TemplateNode& node);
// Every component type, transform type and field of a template that the
// component registry does not know, each as "<what> at <object path>"
// (instantiation skips them; the content pipeline refuses them).
std::vector<std::string> CheckTemplateTypes(const TemplateNode& root);
// JSON text to the compiled form stored in bundles.
bool CompileTemplate(std::string_view jsonText, std::string& compiled, std::string* error = nullptr);
// The compiled form back to a node tree.
bool LoadCompiledTemplate(std::string_view compiled, TemplateNode& out, std::string* error = nullptr);

// Makes the objects of `node` under `parent` (none: a root) and returns the
// root. Components get their fields before any of them wakes: the root is
// made inactive and takes its own active flag last.
GameObject* InstantiateTemplate(World& world, const TemplateNode& node, GameObject* parent = nullptr);
// A copy of a live object with its children, registered components and
// their fields, named "<name>(Clone)".
GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
// The registered state of a live object as a template.
TemplateNode CaptureTemplate(const GameObject& object);

class GameObjectTemplate : public Asset {
public:
    GameObjectTemplate(std::string name, TemplateNode root)
        : Asset(std::move(name), AssetKind::Template), root_(std::move(root)) {}
    const TemplateNode& root() const { return root_; }
    // A new object named "<name>(Clone)", or none once the asset is dead.
    GameObject* Instantiate(World& world, GameObject* parent = nullptr) const;
    static bool Accepts(AssetKind k) { return k == AssetKind::Template; }

protected:
    void Release() override { root_ = TemplateNode{}; }

private:
    TemplateNode root_;
};

// A scene file: {"roots": [object, ...]} in the same compiled form.
class SceneAsset : public Asset {
public:
    SceneAsset(std::string name, std::vector<TemplateNode> roots)
        : Asset(std::move(name), AssetKind::Scene), roots_(std::move(roots)) {}
    const std::vector<TemplateNode>& roots() const { return roots_; }
    // Makes every root object in `world`; answers them in order.
    std::vector<GameObject*> Instantiate(World& world) const;
    static bool Accepts(AssetKind k) { return k == AssetKind::Scene; }

protected:
    void Release() override { roots_.clear(); }

private:
    std::vector<TemplateNode> roots_;
};

bool CompileScene(std::string_view jsonText, std::string& compiled, std::string* error = nullptr);
bool LoadCompiledScene(std::string_view compiled, std::vector<TemplateNode>& roots, std::string* error = nullptr);

}  // namespace engine
