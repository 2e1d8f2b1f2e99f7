#pragma once
// Blits: a source image drawn into a destination image through a material
// pass (ImagePass.h). A missing material, a shader without that pass or a
// material whose shader was not found copies the source through unchanged
// (scaled to the destination), so an effect with a missing asset shows the
// plain picture instead of failing. A missing image does nothing (logged).
#include <initializer_list>
#include <memory>
#include <span>

#include <glm/vec2.hpp>

#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace engine {

class Graphics {
public:
    static void Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& dest);
    // pass -1: every pass of the shader in order, each reading the last one's result.
    static void Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& dest,
                     const Material* material, int pass = -1);
    static void Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& dest,
                     const std::shared_ptr<Material>& material, int pass = -1) {
        Blit(source, dest, material.get(), pass);
    }
    // Pass 0 of the material with the given tap offsets (source pixels,
    // x right, y up).
    static void BlitMultiTap(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& dest,
                             const Material* material, std::span<const glm::vec2> offsets);
    static void BlitMultiTap(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& dest,
                             const Material* material, std::initializer_list<glm::vec2> offsets) {
        BlitMultiTap(source, dest, material, std::span<const glm::vec2>(offsets.begin(), offsets.size()));
    }
};

}  // namespace engine
