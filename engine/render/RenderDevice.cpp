/*
 * Turns y-up draw calls into commands for an SDL renderer, whose y axis runs down. Draw uploads
 * the texture, converts the vertices into scratch_, sets the clip and walks the triangles: pairs
 * that form a rectangle go through TryBlit, the others wait in pending_ until FlushTriangles sends
 * them. Both helpers index scratch_, so they work only after Draw has filled it. Upload keeps one
 * SDL copy for each texture id and compares versions to know when the pixels must be sent again.
 */
#include "engine/render/RenderDevice.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace engine {

// Within one layer and order the farther batch comes first, so nearer ones paint over it: distance
// 10 is drawn before distance 4. Equal distances fall back to the sequence.
void SortBatches(std::vector<DrawBatch>& batches) {
    std::stable_sort(batches.begin(), batches.end(), [](const DrawBatch& a, const DrawBatch& b) {
        if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.sequence < b.sequence;
    });
}

// SDL starts with no blending for fills, which would make translucent colours overwrite what is
// below. A null renderer is accepted: the size is then 0 by 0 and drawing does nothing.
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
    // The triangles share the diagonal 0-2, the shape TryBlit looks for, so a fill of normal size
    // ends as one SDL rectangle instead of two triangles.
    call.indices = {0, 1, 2, 0, 2, 3};
    Draw(call);
}

SDL_Texture* RenderDevice::Upload(const std::shared_ptr<Texture>& texture) {
    if (!renderer_ || !texture) return nullptr;
    // This creates an empty entry for a new id; the failure path below erases it again, so a
    // failed upload is not counted as cached.
    auto& e = cache_[texture->id()];
    if (e.sdl && e.version == texture->version()) return e.sdl;
    SDL_Surface* s = texture->surface();
    if (e.sdl) {
        int w = 0, h = 0;
        SDL_QueryTexture(e.sdl, nullptr, nullptr, &w, &h);
        // Pixels of an unchanged size are updated in place. A new size or a failed update drops
        // the copy and builds another below.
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
    // Draw relies on this mode staying on the copy, which is why DrawImage puts it back after a
    // replacing draw.
    SDL_SetTextureBlendMode(e.sdl, SDL_BLENDMODE_BLEND);
    // The weak reference lets the texture die while its copy is cached; PurgeUnused finds such
    // entries by it.
    e.texture = texture;
    e.version = texture->version();
    return e.sdl;
}

// Copies of dead textures stay in the cache until a caller runs this or the device goes.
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
    // SDL wants the top edge, measured downward. With an output 600 high, a clip from y 10.2 to
    // 50.5 rounds to 10 and 51 and becomes y = 549, height 41.
    SDL_Rect r{x0, h - y1, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    SDL_RenderSetClipRect(renderer_, &r);
}

namespace {
// One tolerance, a thousandth, serves both pixel positions and texture coordinates.
bool Near(float a, float b) { return std::fabs(a - b) < 1e-3f; }
bool SameColor(const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
}  // namespace

// a and b each point at three indices into scratch_. Returning false means nothing was drawn or
// flushed, so Draw can still queue the first triangle on its own.
bool RenderDevice::TryBlit(SDL_Texture* tex, const int* a, const int* b) {
    // Four distinct corners, the shared edge a diagonal.
    int corner[4];
    int n = 0;
    for (const int* t : {a, b})
        for (int k = 0; k < 3; ++k) {
            bool seen = false;
            for (int j = 0; j < n; ++j) seen = seen || corner[j] == t[k];
            if (!seen) {
                // A fifth distinct vertex means the triangles share no edge. The same triangle
                // twice gives only three and fails the check after the loop.
                if (n == 4) return false;
                corner[n++] = t[k];
            }
        }
    if (n != 4) return false;
    const SDL_Vertex* v = scratch_.data();
    float x0 = v[corner[0]].position.x, x1 = x0, y0 = v[corner[0]].position.y, y1 = y0;
    for (int i : corner) {
        x0 = std::min(x0, v[i].position.x);
        x1 = std::max(x1, v[i].position.x);
        y0 = std::min(y0, v[i].position.y);
        y1 = std::max(y1, v[i].position.y);
    }
    // A rectangle without width or height has no separate edges to match the corners against.
    if (x1 - x0 < 1e-3f || y1 - y0 < 1e-3f) return false;
    // Each corner on the rectangle, texture coordinates along the axes.
    float uL = 0, uR = 0, vT = 0, vB = 0;
    bool haveL = false, haveR = false, haveT = false, haveB = false;
    for (int i : corner) {
        const auto& p = v[i].position;
        // Positions were already flipped by Draw, so the smaller y is the top edge.
        const bool left = Near(p.x, x0), right = Near(p.x, x1), top = Near(p.y, y0), bottom = Near(p.y, y1);
        if ((!left && !right) || (!top && !bottom)) return false;
        if (!SameColor(v[i].color, v[corner[0]].color)) return false;
        float& u = left ? uL : uR;
        bool& hu = left ? haveL : haveR;
        // The first corner on an edge sets its coordinate and the second must agree. A mapping
        // turned by 90 degrees fails here and is drawn as triangles.
        if (hu && !Near(u, v[i].tex_coord.x)) return false;
        u = v[i].tex_coord.x;
        hu = true;
        float& w = top ? vT : vB;
        bool& hw = top ? haveT : haveB;
        if (hw && !Near(w, v[i].tex_coord.y)) return false;
        w = v[i].tex_coord.y;
        hw = true;
    }
    if (!(haveL && haveR && haveT && haveB)) return false;
    // The shared vertices must be opposite corners, or the triangles overlap.
    int shared[2], s = 0;
    // For triangles 0, 1, 2 and 0, 2, 3 this finds 0 and 2. Two shared vertices with equal x or y
    // would lie on a side instead of the diagonal.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            if (a[i] == b[k] && s < 2) shared[s++] = a[i];
    if (s != 2) return false;
    if (Near(v[shared[0]].position.x, v[shared[1]].position.x) || Near(v[shared[0]].position.y, v[shared[1]].position.y))
        return false;

    // Triangles queued earlier in this call must be painted before the rectangle, or the order
    // would change where they overlap.
    FlushTriangles(tex);
    const SDL_Color c = v[corner[0]].color;
    const SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
    if (!tex) {
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(renderer_, &dst);
        return true;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    const float u0 = std::min(uL, uR), u1 = std::max(uL, uR), w0 = std::min(vT, vB), w1 = std::max(vT, vB);
    // Texture coordinates become whole texels: with tw = 64, u from 0.25 to 0.5 gives sx = 16 and
    // sw = 16.
    int sx = static_cast<int>(std::lround(u0 * tw)), sy = static_cast<int>(std::lround(w0 * th));
    int sw = static_cast<int>(std::lround(u1 * tw)) - sx, sh = static_cast<int>(std::lround(w1 * th)) - sy;
    // A zero-wide window samples one texel.
    if (sw <= 0) { sx = std::min(static_cast<int>(u0 * tw), tw - 1); sw = 1; }
    if (sh <= 0) { sy = std::min(static_cast<int>(w0 * th), th - 1); sh = 1; }
    const SDL_Rect src{std::clamp(sx, 0, tw - 1), std::clamp(sy, 0, th - 1), sw, sh};
    int flip = SDL_FLIP_NONE;
    // The source window always has a positive size, so a mirrored mapping is expressed as a flip.
    // Coordinates run down here: a plain upright quad has vT = 0 and vB = 1 and needs none.
    if (uL > uR) flip |= SDL_FLIP_HORIZONTAL;
    if (vT > vB) flip |= SDL_FLIP_VERTICAL;
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_RenderCopyExF(renderer_, tex, &src, &dst, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
    // The tint sits on the cached copy itself. Left in place, it would colour a later DrawImage,
    // which sets none.
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    return true;
}

// All of scratch_ is passed, but only the vertices named in pending_ are drawn. The queue is
// emptied even when SDL fails, so the triangles are not sent again.
void RenderDevice::FlushTriangles(SDL_Texture* tex) {
    if (pending_.empty()) return;
    if (SDL_RenderGeometry(renderer_, tex, scratch_.data(), static_cast<int>(scratch_.size()), pending_.data(),
                           static_cast<int>(pending_.size())) != 0)
        LogError(std::string("draw failed: ") + SDL_GetError());
    pending_.clear();
}

void RenderDevice::Draw(const DrawCall& call) {
    if (!renderer_ || call.vertices.empty() || call.indices.empty()) return;
    if (call.clipped && (call.clip.width <= 0 || call.clip.height <= 0)) return;
    SDL_Texture* tex = call.texture ? Upload(call.texture) : nullptr;
    // The helpers take a null texture as a plain colour fill, so a failed upload drops the call
    // instead of painting solid shapes.
    if (call.texture && !tex) return;
    const int count = static_cast<int>(call.vertices.size());
    // TryBlit reads scratch_ by these indices without checking them, so one bad index drops the
    // whole call before anything is drawn.
    for (int i : call.indices)
        if (i < 0 || i >= count) {
            LogError("draw skipped: a triangle names a vertex that does not exist");
            return;
        }
    const float h = static_cast<float>(outputSize().y);
    scratch_.resize(call.vertices.size());
    for (size_t i = 0; i < call.vertices.size(); ++i) {
        const auto& v = call.vertices[i];
        // With an output 600 high, y = 10 becomes 590. The texture's v is flipped in the same way
        // below, 0.25 to 0.75, which keeps images upright.
        scratch_[i].position = {v.position.x, h - v.position.y};
        scratch_[i].color = v.color.ToSDL();
        scratch_[i].tex_coord = {v.uv.x, 1.0f - v.uv.y};
    }
    ApplyClip(call);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // Rectangles go as blits: exact texel mapping, and much faster on the
    // software renderer, whose triangle path stretches small textures by a
    // texel. Everything else goes as triangles, in order.
    pending_.clear();
    // Indices left over after the last full triangle are ignored: 7 indices make 2 triangles.
    const size_t tris = call.indices.size() / 3;
    size_t t = 0;
    while (t < tris) {
        const int* a = &call.indices[t * 3];
        // Depth-sorted scene triangles are drawn as they are.
        if (t + 1 < tris && call.depths.empty() && TryBlit(tex, a, a + 3)) {
            t += 2;
            continue;
        }
        pending_.insert(pending_.end(), a, a + 3);
        // Only one triangle is passed over, so a rectangle made of triangles 1 and 2 is still
        // found after a lone triangle 0.
        ++t;
    }
    FlushTriangles(tex);
    // The clip belongs to the renderer and would otherwise cut whatever is drawn on it next.
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// Batches are drawn in the order given; SortBatches has to run first.
void RenderDevice::Draw(const std::vector<DrawBatch>& sortedBatches) {
    for (auto& b : sortedBatches)
        for (auto& c : b.calls) Draw(c);
}

SDL_Surface* RenderDevice::ReadPixels() const {
    if (!renderer_) return nullptr;
    auto size = outputSize();
    // The surface format must match the one asked of SDL_RenderReadPixels below. Rows are not
    // flipped: row 0 is the top of the output.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) != 0) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

bool RenderDevice::ReadPixels(const Rect& area, Texture& into) const {
    if (!renderer_) return false;
    const glm::ivec2 size = outputSize();
    const int x0 = std::max(0, static_cast<int>(std::floor(area.xMin())));
    const int y0 = std::max(0, static_cast<int>(std::floor(area.yMin())));
    const int x1 = std::min(size.x, static_cast<int>(std::ceil(area.xMax())));
    const int y1 = std::min(size.y, static_cast<int>(std::ceil(area.yMax())));
    // Both the output and the image limit the size, so the read cannot run past the image's rows
    // or columns.
    const int w = std::min(x1 - x0, into.width()), h = std::min(y1 - y0, into.height());
    if (w <= 0 || h <= 0) return false;
    // The image's bottom rows take the area's bottom rows.
    SDL_Surface* s = into.surface();
    // With an output 600 high, y0 = 10 and h = 50, the read starts at row 540; an image 64 high is
    // then filled from its row 14 down.
    const SDL_Rect r{x0, size.y - (y0 + h), w, h};
    auto* dst = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(s->h - h) * s->pitch;
    // SDL writes four bytes a pixel at the image's own pitch, so the image's surface has to be
    // RGBA32.
    if (SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, dst, s->pitch) != 0) return false;
    into.MarkModified();
    return true;
}

void RenderDevice::DrawImage(const std::shared_ptr<Texture>& image, const Rect& area, bool replace) {
    if (!renderer_ || !image || area.width <= 0 || area.height <= 0) return;
    SDL_Texture* tex = Upload(image);
    if (!tex) return;
    const float h = static_cast<float>(outputSize().y);
    const SDL_FRect dst{area.x, h - area.yMax(), area.width, area.height};
    SDL_RenderSetClipRect(renderer_, nullptr);
    // The mode is changed on the cached copy that Draw also uses, so it is restored right after
    // the copy.
    if (replace) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
    if (replace) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
}

}  // namespace engine
