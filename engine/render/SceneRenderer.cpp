/*
 * Gathers the renderers a camera sees into batches, finds the object under a screen point, and
 * draws a camera's view into a texture. CollectSceneBatches walks the object trees, groups draw
 * calls by sorting layer and order, and sorts each group's triangles; RenderCameraToTexture then
 * orders the batches and draws them through SDL's software renderer. Picking walks the trees with
 * its own routine, building triangles afresh and testing them against the point.
 */
#include "engine/render/SceneRenderer.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/ImagePass.h"
#include "engine/render/Material.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

using Key = std::pair<int, int>;  // sorting layer, sorting order

void Visit(GameObject* o, const Camera& cam, const ScreenProjector& view, std::map<Key, std::vector<DrawCall>>& groups) {
    // An inactive object ends the walk for its whole subtree, while a layer the camera leaves out
    // skips this object alone: its children may be on another layer.
    if (!o->activeInHierarchy()) return;
    if (cam.Draws(o->layer)) {
        for (const auto& c : o->components()) {
            auto* r = dynamic_cast<const Renderer*>(c.get());
            if (!r || !r->isActiveAndEnabled() || r->InOverlay()) continue;
            // Renderers with the same key append to one vector, which lets them share calls. The
            // lookup creates the group even when nothing gets built, hence the test for empty
            // groups in CollectSceneBatches.
            r->Build(cam, view, groups[{r->sortingLayerID, r->sortingOrder}]);
        }
    }
    for (auto* ch : o->children()) Visit(ch, cam, view, groups);
}

// The point is inside when it lies on one side of all three edges, whichever way the corners run;
// a point on an edge counts. For (0, 0), (4, 0), (0, 4) the point (1, 1) gives 4, 8, 4, while (5,
// 1) gives 4, -8, 20 and is outside.
bool Covers(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 p) {
    auto side = [](glm::vec2 u, glm::vec2 v, glm::vec2 q) { return (v.x - u.x) * (q.y - u.y) - (v.y - u.y) * (q.x - u.x); };
    const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

void Pick(GameObject* o, const Camera& cam, const ScreenProjector& view, glm::vec2 p, GameObject*& best,
          float& bestDepth) {
    if (!o->activeInHierarchy()) return;
    if (cam.Draws(o->layer)) {
        for (const auto& c : o->components()) {
            auto* r = dynamic_cast<const Renderer*>(c.get());
            if (!r || !r->isActiveAndEnabled()) continue;
            // A fresh list for each renderer, so any triangle found in it belongs to o.
            std::vector<DrawCall> calls;
            r->Build(cam, view, calls);
            for (const auto& dc : calls)
                for (size_t t = 0; t < dc.depths.size() && t * 3 + 2 < dc.indices.size(); ++t) {
                    // Nearness goes by the triangle's mean depth, and equal depths keep the
                    // earlier find.
                    if (dc.depths[t] >= bestDepth) continue;
                    const auto& v = dc.vertices;
                    if (Covers(v[size_t(dc.indices[t * 3])].position, v[size_t(dc.indices[t * 3 + 1])].position,
                               v[size_t(dc.indices[t * 3 + 2])].position, p)) {
                        best = o;
                        bestDepth = dc.depths[t];
                    }
                }
        }
    }
    for (auto* ch : o->children()) Pick(ch, cam, view, p, best, bestDepth);
}

}  // namespace

GameObject* PickSceneObject(const World& world, const Camera& camera, glm::vec2 screen) {
    const ScreenProjector view = camera.Projector();
    GameObject* best = nullptr;
    float depth = std::numeric_limits<float>::infinity();
    for (auto* r : world.Roots()) Pick(r, camera, view, screen, best, depth);
    return best;
}

void SortTrianglesByDepth(std::vector<DrawCall>& calls) {
    // One call: only its triangles' order changes.
    if (calls.size() == 1 && calls[0].depths.size() * 3 == calls[0].indices.size()) {
        DrawCall& c = calls[0];
        const size_t n = c.depths.size();
        std::vector<uint32_t> order(n);
        for (uint32_t i = 0; i < n; ++i) order[i] = i;
        // Sorting positions leaves the vertices in place: depths {2, 5, 5} give the order {1, 2,
        // 0}, and indices then move in threes along with their depth.
        std::stable_sort(order.begin(), order.end(), [&c](uint32_t a, uint32_t b) { return c.depths[a] > c.depths[b]; });
        std::vector<int> indices(c.indices.size());
        std::vector<float> depths(n);
        for (size_t k = 0; k < n; ++k) {
            const uint32_t t = order[k];
            for (int j = 0; j < 3; ++j) indices[k * 3 + size_t(j)] = c.indices[t * 3 + uint32_t(j)];
            depths[k] = c.depths[t];
        }
        c.indices = std::move(indices);
        c.depths = std::move(depths);
        return;
    }
    struct Tri {
        float depth;
        uint32_t call, tri;
    };
    std::vector<Tri> tris;
    std::vector<DrawCall> out;
    size_t total = 0;
    for (const auto& c : calls) total += c.depths.size();
    tris.reserve(total);
    for (uint32_t c = 0; c < calls.size(); ++c) {
        const DrawCall& dc = calls[c];
        // Without one depth per triangle a call moves across whole. An empty call passes as 0 * 3
        // == 0 and adds no triangles, so it disappears.
        if (dc.depths.size() * 3 != dc.indices.size()) {
            out.push_back(std::move(calls[c]));
            continue;
        }
        for (uint32_t t = 0; t < dc.depths.size(); ++t) tris.push_back({dc.depths[t], c, t});
    }
    // Farthest first; equal depths keep the order they were built in.
    std::stable_sort(tris.begin(), tris.end(), [](const Tri& a, const Tri& b) { return a.depth > b.depth; });
    DrawCall* cur = nullptr;
    uint32_t curSource = UINT32_MAX;
    for (const Tri& t : tris) {
        const DrawCall& src = calls[t.call];
        // Sources with one texture merge unless either is clipped. X at 9, X at 5, Y at 3 need two
        // calls, but X at 9, Y at 7, X at 5 need three, because the depth order must hold.
        if (!cur || (t.call != curSource && (src.texture != cur->texture || src.clipped || cur->clipped))) {
            const bool first = !cur;
            out.emplace_back();
            cur = &out.back();
            if (first) {  // most scenes need one call
                cur->vertices.reserve(total * 3);
                cur->indices.reserve(total * 3);
            }
            cur->texture = src.texture;
            cur->clipped = src.clipped;
            cur->clip = src.clip;
        }
        curSource = t.call;
        for (int k = 0; k < 3; ++k) {
            // Vertices are copied for each corner, so an index is simply the next free position.
            cur->indices.push_back(static_cast<int>(cur->vertices.size()));
            cur->vertices.push_back(src.vertices[static_cast<size_t>(src.indices[t.tri * 3 + k])]);
        }
        cur->depths.push_back(t.depth);
    }
    calls = std::move(out);
}

void CollectSceneBatches(const World& world, const Camera& camera, std::vector<DrawBatch>& out) {
    // The map keeps its keys sorted, so batches are appended by layer and then by order.
    std::map<Key, std::vector<DrawCall>> groups;
    const ScreenProjector view = camera.Projector();
    for (auto* r : world.Roots()) Visit(r, camera, view, groups);
    for (auto& [key, calls] : groups) {
        if (calls.empty()) continue;
        // Must be summed before the calls are moved into the batch. Depths 2, 4 and 9 place it at
        // 5; a group without depths gets 0.
        double sum = 0;
        size_t count = 0;
        for (const auto& c : calls)
            for (float d : c.depths) {
                sum += d;
                ++count;
            }
        DrawBatch b;
        b.sortingLayer = key.first;
        b.sortingOrder = key.second;
        b.distance = count ? float(sum / double(count)) : 0.0f;
        b.sequence = out.size();
        b.calls = std::move(calls);
        SortTrianglesByDepth(b.calls);
        out.push_back(std::move(b));
    }
}

void RenderCameraToTexture(const World& world, const Camera& camera, Texture& target, const Shader* replacement) {
    // A replacement without passes counts as none; of several passes only the first is run.
    const bool replaced = replacement && replacement->passCount() > 0;
    const Color bg = camera.clearFlags == CameraClearFlags::SolidColor ? camera.backgroundColor : Color::Clear();
    // With a replacement shader the renderers are drawn alone on a clear
    // image, run through the shader's pass, then laid over the background.
    std::shared_ptr<Texture> layer;
    Texture* into = &target;
    if (replaced) {
        layer = Texture::Create(target.width(), target.height());
        if (!layer) return;
        into = layer.get();
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(into->surface());
    if (!r) {
        LogError(std::string("cannot render a camera into an image: ") + SDL_GetError());
        return;
    }
    {
        // The inner block ends the device's life before the SDL renderer it was given is
        // destroyed.
        RenderDevice device(r);
        if (replaced) device.Clear(Color::Clear());
        else if (camera.clearFlags == CameraClearFlags::SolidColor) device.Clear(bg);
        std::vector<DrawBatch> batches;
        CollectSceneBatches(world, camera, batches);
        SortBatches(batches);
        device.Draw(batches);
    }
    SDL_DestroyRenderer(r);
    into->MarkModified();
    if (!replaced) return;
    // The material holds its shader by shared pointer while the caller lent a plain one, so it
    // gets a copy.
    const Material mat(std::make_shared<Shader>(*replacement));
    // Per-pixel passes may run in place.
    replacement->passes[0].run({*layer, *layer, mat, {}});
    // Over the background (or over what the target held, without a clear).
    const ImageView s(*layer), d(target);
    const SDL_Color b = bg.ToSDL();
    const bool keep = camera.clearFlags != CameraClearFlags::SolidColor;
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* sp = s.Row(y);
        uint8_t* dp = d.Row(y);
        for (int x = 0; x < d.width; ++x, sp += 4, dp += 4) {
            // Copied out first, because dp is both the background read here and the place written
            // below.
            const uint8_t under[4] = {keep ? dp[0] : b.r, keep ? dp[1] : b.g, keep ? dp[2] : b.b, keep ? dp[3] : b.a};
            const unsigned a = sp[3], na = 255u - a;
            // Adding 127 before the division rounds to nearest: 200 at alpha 128 over 100 gives
            // (25600 + 12700 + 127) / 255 = 150.
            for (int k = 0; k < 3; ++k) dp[k] = static_cast<uint8_t>((sp[k] * a + under[k] * na + 127u) / 255u);
            dp[3] = static_cast<uint8_t>(std::min(255u, a + (under[3] * na + 127u) / 255u));
        }
    }
    target.MarkModified();
}

}  // namespace engine
