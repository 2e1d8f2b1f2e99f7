#pragma once
// A material: a shader and values for its properties. HasProperty answers
// from the shader's declaration; Get falls back to the shader's default
// when no value was set. Values set for a property the shader does not
// declare are kept (a script may set them before the shader is known) but
// HasProperty stays false for them. A texture property has an offset and a
// scale; those of "_MainTex" are applied when a graphic or renderer draws
// its texture with this material, so an animated offset scrolls it.
#include <map>
#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Color.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

class Material {
public:
    Material() = default;
    // The shader found by that name or content path; when none is found the
    // material keeps the name, declares nothing and its passes copy.
    explicit Material(std::string shaderNameOrPath);
    explicit Material(std::shared_ptr<Shader> shader);
    // Copies every value (a graphic's own copy of a shared material).
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    std::string shader;  // the shader's name (or the name asked for)
    std::string name;
    const std::shared_ptr<Shader>& shaderAsset() const { return shader_; }
    void SetShader(std::shared_ptr<Shader> s);

    bool HasProperty(const std::string& key) const { return shader_ && shader_->HasProperty(key); }
    int passCount() const { return shader_ ? shader_->passCount() : 0; }

    void SetFloat(const std::string& key, float v) { floats_[key] = v; }
    float GetFloat(const std::string& key, float fallback = 0.0f) const;
    void SetInt(const std::string& key, int v) { ints_[key] = v; }
    int GetInt(const std::string& key, int fallback = 0) const;
    void SetColor(const std::string& key, Color v) { colors_[key] = v; }
    Color GetColor(const std::string& key, Color fallback = Color::White()) const;
    void SetVector(const std::string& key, glm::vec4 v) { vectors_[key] = v; }
    glm::vec4 GetVector(const std::string& key, glm::vec4 fallback = glm::vec4(0.0f)) const;
    void SetTexture(const std::string& key, std::shared_ptr<Texture> t) { textures_[key] = std::move(t); }
    std::shared_ptr<Texture> GetTexture(const std::string& key) const;

    void SetTextureOffset(const std::string& key, glm::vec2 offset) { st_[key].offset = offset; }
    void SetTextureScale(const std::string& key, glm::vec2 scale) { st_[key].scale = scale; }
    glm::vec2 GetTextureOffset(const std::string& key) const;
    glm::vec2 GetTextureScale(const std::string& key) const;
    glm::vec2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
    void SetMainTextureOffset(glm::vec2 o) { SetTextureOffset("_MainTex", o); }

    // The texture as drawn with this material's "_MainTex" offset and scale
    // (repeating); the texture itself when they are identity. The shifted
    // copy is kept until the texture or the transform changes.
    std::shared_ptr<Texture> DrawnTexture(const std::shared_ptr<Texture>& texture) const;

private:
    struct ST {
        glm::vec2 offset{0.0f};
        glm::vec2 scale{1.0f};
    };
    struct Shifted {
        uint64_t id = 0, version = 0;
        ST st;
        std::shared_ptr<Texture> result;
    };
    const ShaderProperty* Declared(const std::string& key) const {
        return shader_ ? shader_->FindProperty(key) : nullptr;
    }
    std::shared_ptr<Shader> shader_;
    std::map<std::string, float> floats_;
    std::map<std::string, int> ints_;
    std::map<std::string, Color> colors_;
    std::map<std::string, glm::vec4> vectors_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::map<std::string, ST> st_;
    mutable Shifted shifted_;
};

}  // namespace engine
