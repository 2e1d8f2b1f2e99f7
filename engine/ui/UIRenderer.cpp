/*
 * Flattens the canvas hierarchy into sorted batches, then turns those into draw calls for the
 * screen. CollectBatches walks each root canvas once, and the same batches then serve the cameras
 * and the overlay pass. BuildDrawCalls runs a batch through GroupCalls, which recurses for graphic
 * masks, and DrawMasked replaces what a mask covers with one image. Those images sit in a static
 * list shared by all calls, so EndFrame must come after the last draw that uses them. RenderScreen
 * keeps this order: layout, collection, cameras, overlays, EndFrame.
 */
#include "engine/ui/UIRenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImagePass.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {
namespace {

// What the batches of one root canvas share. The vector may reallocate as batches are added, so a
// batch is handed around by index and not by pointer.
struct Collector {
    std::vector<UIBatch>& batches;
    Camera* camera;
    int rank;
    Canvas* root;
    float distance;

    // Layer and order come from c, but root, camera and distance from the root canvas: a nested
    // canvas sorts by its own order among what its root's camera draws. The sequence is the place
    // in creation order, which settles ties.
    size_t NewBatch(Canvas* c) {
        UIBatch b;
        b.canvas = c;
        b.root = root;
        b.camera = camera;
        b.cameraRank = rank;
        b.sortingLayer = c->sortingLayerID;
        b.sortingOrder = c->sortingOrder;
        b.distance = distance;
        b.sequence = batches.size();
        batches.push_back(std::move(b));
        return batches.size() - 1;
    }
};

// State inherited down the hierarchy. Walk takes it by value, so a change made at one object
// reaches its descendants and not its siblings. The mask index counts within the masks of the
// current batch, so the two must change together.
struct Ctx {
    float alpha = 1.0f;
    bool clipped = false;
    Rect clip;
    size_t batch = 0;
    int mask = -1;
};

// Depth first, an object's own graphics before its children, which gives the drawing order and
// keeps everything below a mask in one unbroken run of items. GroupCalls relies on that run. An
// inactive object drops its whole subtree.
void Walk(GameObject* o, Ctx ctx, Collector& col, bool isRoot) {
    if (!o->activeSelf() || o->IsDestroyed()) return;
    if (!isRoot)
        for (auto* c : o->GetComponents<Canvas>())
            if (c->enabled() && c->overrideSorting) {
                // The nested canvas starts without the clip and mask from above. The mask has to
                // be reset in any case, as its index would point into the masks of the batch just
                // left.
                ctx.batch = col.NewBatch(c);
                ctx.clipped = false;
                ctx.mask = -1;
                break;
            }
    // Groups multiply: 0.5 inside 0.5 gives 0.25. One that ignores its parents starts again from
    // its own alpha, here 0.5.
    for (auto* g : o->GetComponents<CanvasGroup>())
        if (g->enabled()) ctx.alpha = g->ignoreParentGroups ? g->alpha : ctx.alpha * g->alpha;
    bool hideGraphic = false, graphicMask = false;
    for (auto* m : o->GetComponents<Mask>())
        if (m->enabled() && !m->IsDestroyed()) {
            graphicMask = true;
            if (!m->showMaskGraphic) hideGraphic = true;
        }
    // Particles under an overlay canvas take that canvas's place in the
    // order, just above what it drew so far: never above a canvas sorted
    // higher, whatever their renderer's own order says.
    if (!col.camera)
        for (auto* r : o->GetComponents<Renderer>())
            if (r->isActiveAndEnabled() && r->DrawsInOverlay()) {
                r->MarkOverlay();
                // The new batch takes layer and order from the same canvas, so the creation
                // sequence places it after the current batch. ctx.batch stays as it was.
                const size_t b = col.NewBatch(col.batches[ctx.batch].canvas);
                col.batches[b].renderers.push_back(r);
            }
    Graphic* maskGraphic = nullptr;
    for (auto* gr : o->GetComponents<Graphic>()) {
        if (!gr->isActiveAndEnabled()) continue;
        auto* mg = dynamic_cast<MaskableGraphic*>(gr);
        const bool clipped = ctx.clipped && mg && mg->maskable;
        // A hidden mask graphic is still listed, with visible false: it needs a depth, and
        // GroupCalls looks it up to cut what lies below.
        col.batches[ctx.batch].items.push_back({gr, ctx.alpha, clipped, ctx.clip, !hideGraphic, ctx.mask});
        if (!maskGraphic) maskGraphic = gr;
    }
    // Added after the object's own items, so those keep the outer mask and the children get the
    // new one. The first mask of a batch gets index 0 and parent -1, and one nested in it gets
    // index 1 and parent 0. Without an active graphic no group is made, and the rectangle below
    // does the clipping alone.
    if (graphicMask && maskGraphic) {
        auto& masks = col.batches[ctx.batch].masks;
        masks.push_back({maskGraphic, ctx.mask});
        ctx.mask = static_cast<int>(masks.size()) - 1;
    }
    auto* rt = dynamic_cast<RectTransform*>(o->transform());
    bool masks = false;
    for (auto& c : o->components())
        if ((dynamic_cast<RectMask2D*>(c.get()) || dynamic_cast<Mask*>(c.get())) && c->enabled() && !c->IsDestroyed())
            masks = true;
    if (masks && rt) {
        const Rect r = RectTransformUtility::ScreenRect(rt, col.camera);
        // Nested rectangles can only narrow the clip: 0 to 100 met by 50 to 200 leaves 50 to 100.
        ctx.clip = ctx.clipped ? ctx.clip.Intersect(r) : r;
        ctx.clipped = true;
    }
    auto kids = o->children();
    for (auto* ch : kids) Walk(ch, ctx, col, false);
}

// The camera's image (its viewport, read back from the frame) through
// its effects in order, the last result put back in its place.
void RunImageEffects(RenderDevice& device, const Camera& cam, const std::vector<ImageEffect*>& effects) {
    // Activity is tested again here, because effects were listed before their OnPreRender calls
    // and the drawing of the scene, which may have switched one off.
    std::vector<ImageEffect*> chain;
    for (auto* e : effects)
        if (e->isActiveAndEnabled() && e->usesImage()) chain.push_back(e);
    if (chain.empty()) return;
    const glm::ivec2 out = device.outputSize();
    // A viewport reaching past the output is cut to it, and one wholly outside leaves no size and
    // is skipped.
    const Rect area = cam.pixelRect().Intersect(Rect(0, 0, static_cast<float>(out.x), static_cast<float>(out.y)));
    const int w = static_cast<int>(area.width), h = static_cast<int>(area.height);
    if (w <= 0 || h <= 0) return;
    auto source = RenderTexture::GetTemporary(w, h, 24);
    if (!source || !device.ReadPixels(area, *source)) {
        RenderTexture::ReleaseTemporary(source);
        return;
    }
    // Each result becomes the next effect's source, and the image just read is released at once,
    // so the chain holds no more than two images however long it is. The last result is still held
    // when the loop ends.
    for (auto* e : chain) {
        auto dest = RenderTexture::GetTemporary(w, h, 24);
        e->OnRenderImage(source, dest);
        RenderTexture::ReleaseTemporary(source);
        source = dest;
    }
    device.DrawImage(source, area, true);
    RenderTexture::ReleaseTemporary(source);
}

}  // namespace

void UIRenderer::UpdateCanvases(const World& world) {
    for (auto* c : RootCanvases(world)) c->UpdateCanvas();
}

std::vector<UIBatch> UIRenderer::CollectBatches(const World& world) {
    std::vector<UIBatch> batches;
    ++Renderer::OverlayPass();
    const auto cams = Camera::allCameras(world);
    for (auto* root : RootCanvases(world)) {
        const RenderMode mode = root->effectiveRenderMode();
        Camera* cam = mode == RenderMode::ScreenSpaceOverlay ? nullptr : root->eventCamera();
        // Camera ranks count up from 0, so INT_MAX sorts overlay canvases after all of them.
        int rank = INT_MAX;
        float distance = 0;
        if (mode != RenderMode::ScreenSpaceOverlay) {
            auto it = std::find(cams.begin(), cams.end(), cam);
            if (!cam || it == cams.end() || !cam->Draws(root->gameObject()->layer)) continue;  // no camera draws it
            rank = static_cast<int>(it - cams.begin());
            // Measured along the view direction, not straight to the canvas: with the camera at
            // the origin looking along z, a canvas at (3, 0, 10) has distance 10. Farther batches
            // sort first, so nearer ones cover them.
            distance = glm::dot(root->transform()->position() - cam->transform()->position(), cam->forward());
        }
        Collector col{batches, cam, rank, root, distance};
        Ctx ctx;
        ctx.batch = col.NewBatch(root);
        Walk(root->gameObject(), ctx, col, true);
    }
    std::stable_sort(batches.begin(), batches.end(), [](const UIBatch& a, const UIBatch& b) {
        if (a.cameraRank != b.cameraRank) return a.cameraRank < b.cameraRank;
        if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.sequence < b.sequence;
    });
    // Depth runs on across batches: if the first holds three items they get 0 to 2, and the next
    // batch starts at 3.
    int depth = 0;
    for (auto& b : batches)
        for (auto& it : b.items) it.graphic->SetDepth(depth++);
    return batches;
}

namespace {

// Temporary images that masked draw calls show, taken until the frame ends.
std::vector<std::shared_ptr<Texture>>& FrameImages() {
    static std::vector<std::shared_ptr<Texture>> images;
    return images;
}

// Screen-space triangles of one graphic; opaque: every vertex at full
// alpha (a mask's coverage, whatever the graphic's own alpha).
void GraphicCalls(const UIDrawItem& item, const Camera* camera, bool opaque, std::vector<DrawCall>& out) {
    item.graphic->Rebuild();
    const std::vector<UISubMesh>& meshes = item.graphic->lastMesh();
    // Group and renderer alpha multiply, so 0.5 and 0.5 leave 0.25. Coverage ignores both, which
    // lets a mask graphic faded to nothing still cut its full shape.
    const Color tint = opaque ? Color::White() : item.graphic->canvasRendererColor() * Color(1, 1, 1, item.alpha);
    if (tint.a <= 0) return;
    const glm::mat4 m = item.graphic->transform()->localToWorldMatrix();
    auto colour = [&](const UIVertex& v) {
        Color c = v.color * tint;
        if (opaque) c.a = 1.0f;
        return c;
    };
    for (const auto& mesh : meshes) {
        DrawCall call;
        // The material's texture offset and scale (a scrolling texture).
        call.texture = item.graphic->material ? item.graphic->material->DrawnTexture(mesh.texture) : mesh.texture;
        call.clipped = item.clipped;
        call.clip = item.clip;
        // Without a camera, world x and y already are screen pixels and are used as they stand.
        if (!camera) {
            call.vertices.reserve(mesh.vertices.size());
            for (auto& v : mesh.vertices) {
                const glm::vec4 w = m * glm::vec4(v.position, 1.0f);
                call.vertices.push_back({{w.x, w.y}, colour(v), v.uv});
            }
            call.indices = mesh.indices;
        } else {
            std::vector<glm::vec3> world(mesh.vertices.size());
            std::vector<Color> colors(mesh.vertices.size());
            std::vector<glm::vec2> uv(mesh.vertices.size());
            for (size_t i = 0; i < mesh.vertices.size(); ++i) {
                world[i] = glm::vec3(m * glm::vec4(mesh.vertices[i].position, 1.0f));
                colors[i] = colour(mesh.vertices[i]);
                uv[i] = mesh.vertices[i].uv;
            }
            ProjectTriangles(*camera, world, colors, uv, mesh.indices, call);
        }
        // A mesh left without triangles adds no call. DrawMasked depends on this to tell that a
        // mask graphic draws nothing.
        if (!call.indices.empty()) out.push_back(std::move(call));
    }
}

void ItemCalls(const UIDrawItem& item, const Camera* camera, std::vector<DrawCall>& out) {
    if (!item.visible || !item.graphic) return;
    if (item.clipped && (item.clip.width <= 0 || item.clip.height <= 0)) return;
    GraphicCalls(item, camera, false, out);
}

// Draws screen-space calls into an image whose bottom-left pixel is at
// origin, on a clear background.
void DrawInto(Texture& image, glm::vec2 origin, const std::vector<DrawCall>& calls) {
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(image.surface());
    if (!r) {
        LogError(std::string("cannot draw a mask's image: ") + SDL_GetError());
        return;
    }
    {
        // The inner block ends the device's life before the SDL renderer it draws with is
        // destroyed.
        RenderDevice device(r);
        device.Clear(Color::Clear());
        // Taken by copy, since the shift must not touch the caller's calls. With origin (100, 50),
        // a vertex at (130, 60) lands at (30, 10).
        for (DrawCall call : calls) {
            for (auto& v : call.vertices) v.position -= origin;
            call.clip.x -= origin.x;
            call.clip.y -= origin.y;
            device.Draw(call);
        }
    }
    SDL_DestroyRenderer(r);
    image.MarkModified();
}

// Drawing onto a clear image leaves colours multiplied by their alpha;
// divided back, the image blends over the frame as its parts would have.
void Unpremultiply(Texture& image) {
    const ImageView v(image);
    for (int y = 0; y < v.height; ++y) {
        uint8_t* p = v.Row(y);
        for (int x = 0; x < v.width; ++x, p += 4) {
            const unsigned a = p[3];
            // Alpha 0 has no colour to recover and would divide by zero; at 255 the colour is
            // already right.
            if (a == 0 || a == 255) continue;
            // Adding a / 2 rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. A
            // colour above its alpha would pass 255, hence the cap.
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::min(255u, (p[k] * 255u + a / 2) / a));
        }
    }
}

// Limit in pixels for each side of a mask's image. A larger rectangle keeps its part nearest the
// bottom-left corner.
constexpr int kMaxMaskImage = 4096;

// What lies below a graphic mask (calls), cut by the mask's graphic and
// drawn as one image over the mask's rectangle.
void DrawMasked(const UIMaskGroup& group, const UIDrawItem& maskItem, const Camera* camera,
                const std::vector<DrawCall>& calls, std::vector<DrawCall>& out) {
    if (calls.empty()) return;
    auto* rt = dynamic_cast<RectTransform*>(group.graphic->transform());
    if (!rt) return;
    Rect area = RectTransformUtility::ScreenRect(rt, camera);
    // Widened to whole pixels so that partly covered edges are kept: 10.4 to 50.2 becomes 10 to
    // 51, 41 pixels wide.
    const float x0 = std::floor(area.xMin()), y0 = std::floor(area.yMin());
    const float x1 = std::ceil(area.xMax()), y1 = std::ceil(area.yMax());
    // Written as negations so that a NaN edge is refused too, before the casts to int.
    if (!(x1 > x0) || !(y1 > y0)) return;
    const int w = static_cast<int>(std::min(x1 - x0, static_cast<float>(kMaxMaskImage)));
    const int h = static_cast<int>(std::min(y1 - y0, static_cast<float>(kMaxMaskImage)));
    area = Rect(x0, y0, static_cast<float>(w), static_cast<float>(h));
    const glm::vec2 origin(x0, y0);

    auto content = RenderTexture::GetTemporary(w, h);
    auto coverage = RenderTexture::GetTemporary(w, h);
    if (!content || !coverage) {
        RenderTexture::ReleaseTemporary(content);
        RenderTexture::ReleaseTemporary(coverage);
        return;
    }
    DrawInto(*content, origin, calls);
    Unpremultiply(*content);

    // The coverage: the graphic alone, at full alpha, through its
    // material's passes; a graphic that draws nothing covers its rectangle.
    std::vector<DrawCall> own;
    UIDrawItem opaque = maskItem;
    // The clip from above is left to the final call, which applies it to the finished image.
    opaque.clipped = false;
    GraphicCalls(opaque, camera, true, own);
    if (own.empty()) {
        const ImageView v(*coverage);
        for (int y = 0; y < v.height; ++y) std::memset(v.Row(y), 255, static_cast<size_t>(v.width) * 4);
        coverage->MarkModified();
    } else {
        DrawInto(*coverage, origin, own);
    }
    const Material* mat = group.graphic->material.get();
    if (mat && mat->passCount() > 0 && mat->shaderAsset()->name != "UI/Default") {
        auto cut = RenderTexture::GetTemporary(w, h);
        Graphics::Blit(coverage, cut, mat);
        RenderTexture::ReleaseTemporary(coverage);
        coverage = cut;
    }
    // Built on first use and kept for later masks. The blit writes into content, so the cut
    // happens in place.
    static const Material cutter("Hidden/MaskCut");
    Graphics::Blit(coverage, content, &cutter, 0);
    RenderTexture::ReleaseTemporary(coverage);

    DrawCall call;
    call.texture = content;
    const Color c = Color::White();
    call.vertices = {{{area.xMin(), area.yMin()}, c, {0, 0}},
                     {{area.xMax(), area.yMin()}, c, {1, 0}},
                     {{area.xMax(), area.yMax()}, c, {1, 1}},
                     {{area.xMin(), area.yMax()}, c, {0, 1}}};
    call.indices = {0, 1, 2, 0, 2, 3};
    call.clipped = maskItem.clipped;  // the masks above this one
    call.clip = maskItem.clip;
    // For a nested mask, out is the list of the group around it, so this image is in turn drawn
    // into the outer mask's image and cut again.
    out.push_back(std::move(call));
    FrameImages().push_back(content);
}

// Climbs from a mask through its parents looking for group. With mask 1 inside mask 0, 1 is within
// 0 but 0 is not within 1. Group -1 contains everything, unmasked items included.
bool Within(const UIBatch& batch, int mask, int group) {
    for (; mask >= 0; mask = batch.masks[static_cast<size_t>(mask)].parent)
        if (mask == group) return true;
    return group < 0;
}

// The items from i on that lie below group (-1: the whole batch), drawn in
// order; each graphic mask met inside it is drawn as one cut image.
void GroupCalls(const UIBatch& batch, const Camera* camera, size_t& i, int group, std::vector<DrawCall>& out) {
    // The index i is shared by the whole recursion, so each item is taken once. The first item
    // outside group ends this level, and the caller goes on from there.
    while (i < batch.items.size()) {
        const UIDrawItem& item = batch.items[i];
        if (!Within(batch, item.mask, group)) return;
        if (item.mask == group) {
            ItemCalls(item, camera, out);
            ++i;
            continue;
        }
        // Climbs to the mask directly below group, so outer masks open first. For an item under
        // mask 1 inside mask 0, the whole-batch level picks 0, and the recursion then finds 1.
        int g = item.mask;
        while (batch.masks[static_cast<size_t>(g)].parent != group) g = batch.masks[static_cast<size_t>(g)].parent;
        const UIMaskGroup& mask = batch.masks[static_cast<size_t>(g)];
        // The mask's own graphic is the item drawn just before what it masks.
        const UIDrawItem* maskItem = nullptr;
        // Searched backwards by graphic, since other graphics of the same object may lie between
        // it and the first masked item.
        for (size_t k = i; k-- > 0;)
            if (batch.items[k].graphic == mask.graphic) {
                maskItem = &batch.items[k];
                break;
            }
        std::vector<DrawCall> inner;
        // Moves i past everything the mask covers, even when the result is then not drawn.
        GroupCalls(batch, camera, i, g, inner);
        if (maskItem) DrawMasked(mask, *maskItem, camera, inner, out);
    }
}

}  // namespace

// Appends to out without clearing it. Batches made for overlay renderers have no items, so the two
// steps never compete for order within one batch.
void UIRenderer::BuildDrawCalls(const UIBatch& batch, const Camera* camera, std::vector<DrawCall>& out) {
    for (const Renderer* r : batch.renderers)
        if (!camera) r->BuildOverlay(out);
    size_t i = 0;
    GroupCalls(batch, camera, i, -1, out);
}

void UIRenderer::EndFrame() {
    // Until here the draw calls still refer to these images; given back sooner, one could be
    // reused and overwritten before it is drawn.
    for (const auto& image : FrameImages()) RenderTexture::ReleaseTemporary(image);
    FrameImages().clear();
}

void UIRenderer::RenderScreen(RenderDevice& device, const World& world, std::optional<Color> clear) {
    UpdateCanvases(world);
    const auto batches = CollectBatches(world);
    if (clear) device.Clear(*clear);
    const auto cams = Camera::allCameras(world);
    for (size_t ci = 0; ci < cams.size(); ++ci) {
        Camera* cam = cams[ci];
        if (cam->targetTexture) {
            // Drawn into its image, not onto the screen.
            RenderCameraToTexture(world, *cam, *cam->targetTexture, cam->replacementShader.get());
            continue;
        }
        std::vector<ImageEffect*> effects;
        for (auto* e : cam->gameObject()->GetComponents<ImageEffect>())
            if (e->isActiveAndEnabled()) effects.push_back(e);
        for (auto* e : effects)
            if (e->isActiveAndEnabled()) e->OnPreRender();
        if (cam->clearFlags == CameraClearFlags::SolidColor) {
            Color bg = cam->backgroundColor;
            bg.a = 1.0f;
            device.FillRect(cam->pixelRect(), bg);
        }
        std::vector<DrawBatch> list;
        CollectSceneBatches(world, *cam, list);
        for (const auto& b : batches) {
            if (b.camera == nullptr) continue;
            const bool worldSpace = b.root->effectiveRenderMode() == RenderMode::WorldSpace;
            // A world-space canvas is drawn by each on-screen camera that draws its layer, a
            // camera-space one by its own camera alone.
            if (worldSpace ? !cam->Draws(b.root->gameObject()->layer) : b.camera != cam) continue;
            DrawBatch db;
            db.sortingLayer = b.sortingLayer;
            db.sortingOrder = b.sortingOrder;
            // Measured anew, because the batch's distance belongs to the root's event camera,
            // which need not be this one.
            db.distance = glm::dot(b.root->transform()->position() - cam->transform()->position(), cam->forward());
            db.sequence = list.size();
            BuildDrawCalls(b, cam, db.calls);
            list.push_back(std::move(db));
        }
        SortBatches(list);
        device.Draw(list);
        // Runs after the sorted draw, so effects change this camera's canvases along with the
        // scene, while overlays come later and stay untouched.
        RunImageEffects(device, *cam, effects);
    }
    RenderTexture::EndFrame();
    std::vector<DrawCall> calls;
    for (const auto& b : batches) {
        if (b.camera != nullptr) continue;
        // BuildDrawCalls appends, so without this the previous batch would be drawn again.
        calls.clear();
        BuildDrawCalls(b, nullptr, calls);
        for (auto& c : calls) device.Draw(c);
    }
    EndFrame();
    device.PurgeUnused();
}

}  // namespace engine
