/*
 * Resolves material properties and bakes the "_MainTex" offset and scale into a texture. The
 * number and colour getters try the map of their own type, then the related type, then the
 * shader's declared default, and last the caller's fallback. DrawnTexture resamples the source on
 * the CPU and keeps a single result in shifted_, keyed by the source's id and version and by the
 * transform.
 */
#include "engine/render/Material.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

#include "engine/render/ImagePass.h"

namespace engine {

// A shader that is found replaces the requested string with its own name, so a material asked for
// by path still reports the shader's name.
Material::Material(std::string shaderNameOrPath) : shader(std::move(shaderNameOrPath)) {
    shader_ = Shader::Find(shader);
    if (shader_) shader = shader_->name;
    name = shader;
}

Material::Material(std::shared_ptr<Shader> s) : shader_(std::move(s)) {
    if (shader_) shader = shader_->name;
    name = shader;
}

// Values already set and the material's name stay. A null shader also leaves the old shader string
// in place, while Declared then finds nothing.
void Material::SetShader(std::shared_ptr<Shader> s) {
    shader_ = std::move(s);
    if (shader_) shader = shader_->name;
}

// With both a float and an int set under one key, the float wins here and the int wins in GetInt.
float Material::GetFloat(const std::string& key, float fallback) const {
    if (auto it = floats_.find(key); it != floats_.end()) return it->second;
    if (auto it = ints_.find(key); it != ints_.end()) return static_cast<float>(it->second);
    if (const auto* p = Declared(key); p && (p->type == ShaderPropertyType::Float || p->type == ShaderPropertyType::Int))
        return p->value.x;
    return fallback;
}

// Floats are cut toward zero, not rounded: 2.7 gives 2 and -2.7 gives -2.
int Material::GetInt(const std::string& key, int fallback) const {
    if (auto it = ints_.find(key); it != ints_.end()) return it->second;
    if (auto it = floats_.find(key); it != floats_.end()) return static_cast<int>(it->second);
    if (const auto* p = Declared(key); p && (p->type == ShaderPropertyType::Float || p->type == ShaderPropertyType::Int))
        return static_cast<int>(p->value.x);
    return fallback;
}

// Colours and vectors stand in for each other, with x, y, z, w read as r, g, b, a.
Color Material::GetColor(const std::string& key, Color fallback) const {
    if (auto it = colors_.find(key); it != colors_.end()) return it->second;
    if (auto it = vectors_.find(key); it != vectors_.end()) return {it->second.x, it->second.y, it->second.z, it->second.w};
    if (const auto* p = Declared(key); p && (p->type == ShaderPropertyType::Color || p->type == ShaderPropertyType::Vector))
        return {p->value.x, p->value.y, p->value.z, p->value.w};
    return fallback;
}

glm::vec4 Material::GetVector(const std::string& key, glm::vec4 fallback) const {
    if (auto it = vectors_.find(key); it != vectors_.end()) return it->second;
    if (auto it = colors_.find(key); it != colors_.end()) return {it->second.r, it->second.g, it->second.b, it->second.a};
    if (const auto* p = Declared(key); p && (p->type == ShaderPropertyType::Color || p->type == ShaderPropertyType::Vector))
        return p->value;
    return fallback;
}

// No declared default is consulted: a key that was never set gives null.
std::shared_ptr<Texture> Material::GetTexture(const std::string& key) const {
    auto it = textures_.find(key);
    return it == textures_.end() ? nullptr : it->second;
}

glm::vec2 Material::GetTextureOffset(const std::string& key) const {
    auto it = st_.find(key);
    return it == st_.end() ? glm::vec2(0.0f) : it->second.offset;
}

glm::vec2 Material::GetTextureScale(const std::string& key) const {
    auto it = st_.find(key);
    return it == st_.end() ? glm::vec2(1.0f) : it->second.scale;
}

std::shared_ptr<Texture> Material::DrawnTexture(const std::shared_ptr<Texture>& texture) const {
    auto it = st_.find("_MainTex");
    if (!texture || it == st_.end()) return texture;
    const ST st = it->second;
    // Sampling repeats, so whole offsets change nothing: at scale 1 an offset of 2.0 returns the
    // texture itself, while -0.25 leaves 0.75 and needs a copy.
    const glm::vec2 frac = st.offset - glm::floor(st.offset);
    if (st.scale == glm::vec2(1.0f) && frac == glm::vec2(0.0f)) return texture;
    if (shifted_.result && shifted_.id == texture->id() && shifted_.version == texture->version() &&
        shifted_.st.offset == st.offset && shifted_.st.scale == st.scale)
        return shifted_.result;
    // Texel (x, y) of the drawn texture shows the source at uv * scale +
    // offset, repeating, nearest texel (v up, as texture coordinates are).
    const int w = texture->width(), h = texture->height();
    // The old image is overwritten only while shifted_ is its sole owner. A caller or a copied
    // material that still holds it keeps its pixels, and a new image is made instead.
    auto out = (shifted_.result && shifted_.result->width() == w && shifted_.result->height() == h &&
                shifted_.result.use_count() == 1)
                   ? shifted_.result
                   : Texture::Create(w, h, Color::Clear(), texture->name);
    if (!out) return texture;
    const ImageView src(*texture), dst(*out);
    for (int row = 0; row < h; ++row) {
        // Row 0 is the top but v runs up: with h = 4, row 0 has v = 0.875, which without a
        // transform leads back to source row 0.
        const float v = (static_cast<float>(h - 1 - row) + 0.5f) / static_cast<float>(h);
        float sv = v * st.scale.y + st.offset.y;
        // Subtracting the floor wraps negatives too (-0.25 becomes 0.75). Rounding can still give
        // exactly 1, hence the min on the index.
        sv -= std::floor(sv);
        const int srow = h - 1 - std::min(h - 1, static_cast<int>(sv * static_cast<float>(h)));
        uint32_t* d = reinterpret_cast<uint32_t*>(dst.Row(row));
        const uint32_t* s = reinterpret_cast<const uint32_t*>(src.Row(srow));
        for (int x = 0; x < w; ++x) {
            float su = (static_cast<float>(x) + 0.5f) / static_cast<float>(w) * st.scale.x + st.offset.x;
            su -= std::floor(su);
            // With w = 4, scale 1 and offset 0.25, x = 3 gives 1.125, wraps to 0.125 and reads
            // texel 0.
            d[x] = s[std::min(w - 1, static_cast<int>(su * static_cast<float>(w)))];
        }
    }
    out->MarkModified();
    shifted_ = {texture->id(), texture->version(), st, out};
    return out;
}

}  // namespace engine
