#pragma once
// A picture in CPU memory (RGBA, 8 bits a channel). The pixels stay here so
// that hit tests and image passes can read them; each renderer uploads its
// own GPU copy on first use (RenderDevice), so a texture can be made before
// any renderer exists and outlives renderers.
#include <SDL2/SDL_surface.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/Color.h"

namespace engine {

class Texture {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Takes a copy of the surface, converted to RGBA32. None when the
    // surface is none or cannot be converted.
    static std::shared_ptr<Texture> FromSurface(const SDL_Surface* surface, std::string name = {});
    // PNG or JPEG bytes. None (and the reason in *error) on bad data.
    static std::shared_ptr<Texture> LoadFromMemory(const void* data, size_t size, std::string name = {},
                                                   std::string* error = nullptr);
    static std::shared_ptr<Texture> LoadFromFile(const std::string& path, std::string* error = nullptr);
    // A blank texture of the given size and colour (sizes below 1 become 1).
    static std::shared_ptr<Texture> Create(int width, int height, Color fill = Color::Clear(),
                                           std::string name = {});
    // The shared 1x1 white texture untextured graphics draw with.
    static const std::shared_ptr<Texture>& White();

    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    // RGBA32 pixels, rows top first (SDL order).
    SDL_Surface* surface() const { return surface_; }
    // Pixel at (x, y) counted from the bottom-left, as sprite rectangles
    // are; transparent outside the texture.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);

    // Process-unique id, never reused; renderers key their copies by it.
    uint64_t id() const { return id_; }
    // Bumped by MarkModified so renderers upload changed pixels again.
    uint64_t version() const { return version_; }
    void MarkModified() { ++version_; }

    std::string name;

    // Textures alive in the process (a long run's counts watch it).
    static size_t LiveCount();

private:
    explicit Texture(SDL_Surface* owned);
    SDL_Surface* surface_;
    uint64_t id_;
    uint64_t version_ = 0;
};

}  // namespace engine
