#pragma once
// Draws triangle lists on an SDL renderer it is given (a window's, or a
// software renderer on a surface for headless runs and snapshots). It keeps
// the renderer's copies of textures, uploads changed pixels again, and frees
// its copies when it goes (before the renderer is destroyed).
#include <SDL2/SDL_render.h>

#include <glm/vec2.hpp>

#include <memory>
#include <unordered_map>

#include "engine/render/DrawList.h"

namespace engine {

class RenderDevice {
public:
    explicit RenderDevice(SDL_Renderer* renderer);
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }
    glm::ivec2 outputSize() const;

    void Clear(Color c);
    // Fills a screen rectangle (y up) with a colour, clipped to the viewport.
    void FillRect(const Rect& r, Color c);
    void Draw(const DrawCall& call);
    void Draw(const std::vector<DrawBatch>& sortedBatches);

    // The renderer's copy of a texture, uploaded or refreshed as needed.
    SDL_Texture* Upload(const std::shared_ptr<Texture>& texture);
    // Frees copies of textures that no longer exist.
    void PurgeUnused();
    size_t cachedTextureCount() const { return cache_.size(); }

    // The current output as an RGBA32 surface (caller frees), or none.
    SDL_Surface* ReadPixels() const;
    // A rectangle of the output (pixels, y up; clipped to the output) into
    // an image of the rectangle's size, at its bottom-left. False when
    // nothing could be read.
    bool ReadPixels(const Rect& area, Texture& into) const;
    // Draws an image over a rectangle of the output (pixels, y up),
    // stretched; replace: the image's pixels, alpha included, take the
    // place of what is there instead of blending over it.
    void DrawImage(const std::shared_ptr<Texture>& image, const Rect& area, bool replace);

private:
    struct Entry {
        std::weak_ptr<Texture> texture;
        SDL_Texture* sdl = nullptr;
        uint64_t version = 0;
    };
    void ApplyClip(const DrawCall& call);
    // Draws two triangles as one blit when they make an axis-aligned
    // rectangle with a straight texture mapping and one colour.
    bool TryBlit(SDL_Texture* tex, const int* a, const int* b);
    void FlushTriangles(SDL_Texture* tex);
    std::vector<int> pending_;
    SDL_Renderer* renderer_;
    std::unordered_map<uint64_t, Entry> cache_;
    std::vector<SDL_Vertex> scratch_;
};

}  // namespace engine
