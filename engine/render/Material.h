#pragma once
// A material: a shader name and named properties. Drawing here is fixed
// function; graphics and effects that implement a shader's look read the
// properties they know (a clip rectangle, an effect type, ...).
#include <map>
#include <memory>
#include <string>

#include "engine/render/Color.h"
#include "engine/render/Texture.h"

namespace engine {

class Material {
public:
    Material() = default;
    explicit Material(std::string shaderName) : shader(std::move(shaderName)), name(shader) {}

    std::string shader;
    std::string name;

    void SetFloat(const std::string& key, float v) { floats_[key] = v; }
    float GetFloat(const std::string& key, float fallback = 0.0f) const {
        auto it = floats_.find(key);
        return it == floats_.end() ? fallback : it->second;
    }
    void SetInt(const std::string& key, int v) { ints_[key] = v; }
    int GetInt(const std::string& key, int fallback = 0) const {
        auto it = ints_.find(key);
        return it == ints_.end() ? fallback : it->second;
    }
    void SetColor(const std::string& key, Color v) { colors_[key] = v; }
    Color GetColor(const std::string& key, Color fallback = Color::White()) const {
        auto it = colors_.find(key);
        return it == colors_.end() ? fallback : it->second;
    }
    void SetTexture(const std::string& key, std::shared_ptr<Texture> t) { textures_[key] = std::move(t); }
    std::shared_ptr<Texture> GetTexture(const std::string& key) const {
        auto it = textures_.find(key);
        return it == textures_.end() ? nullptr : it->second;
    }
    bool HasProperty(const std::string& key) const {
        return floats_.count(key) || ints_.count(key) || colors_.count(key) || textures_.count(key);
    }

private:
    std::map<std::string, float> floats_;
    std::map<std::string, int> ints_;
    std::map<std::string, Color> colors_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
};

}  // namespace engine
