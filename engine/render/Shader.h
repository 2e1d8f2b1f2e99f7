#pragma once
// A shader: a name ("Custom/GaussianBlur"), the properties it declares with
// their defaults, and its passes, each a CPU image pass (ImagePass.h).
// Materials ask their shader which properties exist. Shaders whose look
// needs a GPU (water, flow light, ...) declare properties and no passes:
// their materials keep and animate the values, and graphics draw their
// texture unchanged.
//
// Shaders are found by name or by content path (Find): the built-in ones
// are registered at start; a shader asset's source ("Shader \"Name\" {
// Properties { _X (\"label\", Float) = 1 ... } }") is parsed into a shader
// that takes the passes of the built-in of the same name, registered under
// its path and its name. The host sets a loader so that a path not seen
// yet is looked up in the content.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/render/Color.h"
#include "engine/render/ImagePass.h"

namespace engine {

enum class ShaderPropertyType { Float, Int, Color, Vector, Texture };

struct ShaderProperty {
    std::string name;
    ShaderPropertyType type = ShaderPropertyType::Float;
    glm::vec4 value{0.0f};     // Float / Int: x; Color: rgba; Vector: xyzw
    std::string texture;       // Texture: "white", "black", "clear" or ""
};

struct ShaderPass {
    std::string name;
    ImagePassFn run;
};

class Shader {
public:
    std::string name;
    std::string path;  // content path of its asset; empty for built-ins
    std::vector<ShaderProperty> properties;
    std::vector<ShaderPass> passes;

    bool HasProperty(const std::string& property) const { return FindProperty(property) != nullptr; }
    const ShaderProperty* FindProperty(const std::string& property) const;
    int passCount() const { return static_cast<int>(passes.size()); }

    // By name, then by content path (case-insensitive), then through the
    // loader. None when nothing matches.
    static std::shared_ptr<Shader> Find(const std::string& nameOrPath);
    // As Find, without the loader: only shaders already registered.
    static std::shared_ptr<Shader> FindRegistered(const std::string& nameOrPath);
    // Adds or replaces (by name, and by path when it has one).
    static void Register(std::shared_ptr<Shader> shader);
    // Loads shaders by content path for Find (the host's content); none:
    // only registered shaders are found.
    using Loader = std::function<std::shared_ptr<Shader>(const std::string& path)>;
    static void SetLoader(Loader loader);
    // Forgets every shader but the built-ins (tests, teardown).
    static void ResetRegistry();

    // A shader from asset source text; none (reason in *error) when the
    // text has no `Shader "Name"` header or a malformed property.
    static std::shared_ptr<Shader> Parse(const std::string& source, const std::string& path,
                                         std::string* error = nullptr);
    // The built-in shaders, in README order.
    static const std::vector<std::shared_ptr<Shader>>& BuiltIns();
};

}  // namespace engine
