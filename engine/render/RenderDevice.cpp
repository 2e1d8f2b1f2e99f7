#include "engine/render/RenderDevice.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace engine {

void SortBatches(std::vector<DrawBatch>& batches) {
    std::stable_sort(batches.begin(), batches.end(), [](const DrawBatch& a, const DrawBatch& b) {
        if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.sequence < b.sequence;
    });
}

RenderDevice::RenderDevice(SDL_Renderer* renderer) : renderer_(renderer) {
    if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

RenderDevice::~RenderDevice() {
    for (auto& [id, e] : cache_)
        if (e.sdl) SDL_DestroyTexture(e.sdl);
}

glm::ivec2 RenderDevice::outputSize() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {w, h};
}

void RenderDevice::Clear(Color c) {
    if (!renderer_) return;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_Color s = c.ToSDL();
    SDL_SetRenderDrawColor(renderer_, s.r, s.g, s.b, s.a);
    SDL_RenderClear(renderer_);
}

void RenderDevice::FillRect(const Rect& r, Color c) {
    DrawCall call;
    call.vertices = {{{r.xMin(), r.yMin()}, c, {0, 0}},
                     {{r.xMax(), r.yMin()}, c, {1, 0}},
                     {{r.xMax(), r.yMax()}, c, {1, 1}},
                     {{r.xMin(), r.yMax()}, c, {0, 1}}};
    call.indices = {0, 1, 2, 0, 2, 3};
    Draw(call);
}

SDL_Texture* RenderDevice::Upload(const std::shared_ptr<Texture>& texture) {
    if (!renderer_ || !texture) return nullptr;
    auto& e = cache_[texture->id()];
    if (e.sdl && e.version == texture->version()) return e.sdl;
    SDL_Surface* s = texture->surface();
    if (e.sdl) {
        int w = 0, h = 0;
        SDL_QueryTexture(e.sdl, nullptr, nullptr, &w, &h);
        if (w == s->w && h == s->h && SDL_UpdateTexture(e.sdl, nullptr, s->pixels, s->pitch) == 0) {
            e.version = texture->version();
            return e.sdl;
        }
        SDL_DestroyTexture(e.sdl);
        e.sdl = nullptr;
    }
    e.sdl = SDL_CreateTextureFromSurface(renderer_, s);
    if (!e.sdl) {
        LogError(std::string("cannot upload texture \"") + texture->name + "\": " + SDL_GetError());
        cache_.erase(texture->id());
        return nullptr;
    }
    SDL_SetTextureBlendMode(e.sdl, SDL_BLENDMODE_BLEND);
    e.texture = texture;
    e.version = texture->version();
    return e.sdl;
}

void RenderDevice::PurgeUnused() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.texture.expired()) {
            if (it->second.sdl) SDL_DestroyTexture(it->second.sdl);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

void RenderDevice::ApplyClip(const DrawCall& call) {
    if (!call.clipped) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const int h = outputSize().y;
    // Round outward to whole pixels so adjacent clips do not leave gaps.
    const int x0 = static_cast<int>(std::floor(call.clip.xMin()));
    const int x1 = static_cast<int>(std::ceil(call.clip.xMax()));
    const int y0 = static_cast<int>(std::floor(call.clip.yMin()));
    const int y1 = static_cast<int>(std::ceil(call.clip.yMax()));
    SDL_Rect r{x0, h - y1, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    SDL_RenderSetClipRect(renderer_, &r);
}

void RenderDevice::Draw(const DrawCall& call) {
    if (!renderer_ || call.vertices.empty() || call.indices.empty()) return;
    if (call.clipped && (call.clip.width <= 0 || call.clip.height <= 0)) return;
    SDL_Texture* tex = call.texture ? Upload(call.texture) : nullptr;
    if (call.texture && !tex) return;
    const float h = static_cast<float>(outputSize().y);
    scratch_.resize(call.vertices.size());
    for (size_t i = 0; i < call.vertices.size(); ++i) {
        const auto& v = call.vertices[i];
        scratch_[i].position = {v.position.x, h - v.position.y};
        scratch_[i].color = v.color.ToSDL();
        scratch_[i].tex_coord = {v.uv.x, 1.0f - v.uv.y};
    }
    ApplyClip(call);
    if (SDL_RenderGeometry(renderer_, tex, scratch_.data(), static_cast<int>(scratch_.size()),
                           call.indices.data(), static_cast<int>(call.indices.size())) != 0)
        LogError(std::string("draw failed: ") + SDL_GetError());
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void RenderDevice::Draw(const std::vector<DrawBatch>& sortedBatches) {
    for (auto& b : sortedBatches)
        for (auto& c : b.calls) Draw(c);
}

SDL_Surface* RenderDevice::ReadPixels() const {
    if (!renderer_) return nullptr;
    auto size = outputSize();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) != 0) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

}  // namespace engine
