#include "engine/ui/UIRenderer.h"

#include <algorithm>
#include <climits>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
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

struct Collector {
    std::vector<UIBatch>& batches;
    Camera* camera;
    int rank;
    Canvas* root;
    float distance;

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

struct Ctx {
    float alpha = 1.0f;
    bool clipped = false;
    Rect clip;
    size_t batch = 0;
};

void Walk(GameObject* o, Ctx ctx, Collector& col, bool isRoot) {
    if (!o->activeSelf() || o->IsDestroyed()) return;
    if (!isRoot)
        for (auto* c : o->GetComponents<Canvas>())
            if (c->enabled() && c->overrideSorting) {
                ctx.batch = col.NewBatch(c);
                ctx.clipped = false;
                break;
            }
    for (auto* g : o->GetComponents<CanvasGroup>())
        if (g->enabled()) ctx.alpha = g->ignoreParentGroups ? g->alpha : ctx.alpha * g->alpha;
    bool hideGraphic = false;
    for (auto* m : o->GetComponents<Mask>())
        if (m->enabled() && !m->showMaskGraphic) hideGraphic = true;
    if (!col.camera)
        for (auto* r : o->GetComponents<Renderer>())
            if (r->isActiveAndEnabled() && r->DrawsInOverlay()) {
                r->MarkOverlay();
                const size_t b = col.NewBatch(col.batches[ctx.batch].canvas);
                col.batches[b].sortingLayer = r->sortingLayerID;
                col.batches[b].sortingOrder = r->sortingOrder;
                col.batches[b].renderers.push_back(r);
            }
    for (auto* gr : o->GetComponents<Graphic>()) {
        if (!gr->isActiveAndEnabled()) continue;
        auto* mg = dynamic_cast<MaskableGraphic*>(gr);
        const bool clipped = ctx.clipped && mg && mg->maskable;
        col.batches[ctx.batch].items.push_back({gr, ctx.alpha, clipped, ctx.clip, !hideGraphic});
    }
    auto* rt = dynamic_cast<RectTransform*>(o->transform());
    bool masks = false;
    for (auto& c : o->components())
        if ((dynamic_cast<RectMask2D*>(c.get()) || dynamic_cast<Mask*>(c.get())) && c->enabled() && !c->IsDestroyed())
            masks = true;
    if (masks && rt) {
        const Rect r = RectTransformUtility::ScreenRect(rt, col.camera);
        ctx.clip = ctx.clipped ? ctx.clip.Intersect(r) : r;
        ctx.clipped = true;
    }
    auto kids = o->children();
    for (auto* ch : kids) Walk(ch, ctx, col, false);
}

// The camera's image (its viewport, read back from the frame) through
// its effects in order, the last result put back in its place.
void RunImageEffects(RenderDevice& device, const Camera& cam, const std::vector<ImageEffect*>& effects) {
    std::vector<ImageEffect*> chain;
    for (auto* e : effects)
        if (e->isActiveAndEnabled() && e->usesImage()) chain.push_back(e);
    if (chain.empty()) return;
    const glm::ivec2 out = device.outputSize();
    const Rect area = cam.pixelRect().Intersect(Rect(0, 0, static_cast<float>(out.x), static_cast<float>(out.y)));
    const int w = static_cast<int>(area.width), h = static_cast<int>(area.height);
    if (w <= 0 || h <= 0) return;
    auto source = RenderTexture::GetTemporary(w, h, 24);
    if (!source || !device.ReadPixels(area, *source)) {
        RenderTexture::ReleaseTemporary(source);
        return;
    }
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
        int rank = INT_MAX;
        float distance = 0;
        if (mode != RenderMode::ScreenSpaceOverlay) {
            auto it = std::find(cams.begin(), cams.end(), cam);
            if (!cam || it == cams.end() || !cam->Draws(root->gameObject()->layer)) continue;  // no camera draws it
            rank = static_cast<int>(it - cams.begin());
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
    int depth = 0;
    for (auto& b : batches)
        for (auto& it : b.items) it.graphic->SetDepth(depth++);
    return batches;
}

void UIRenderer::BuildDrawCalls(const UIBatch& batch, const Camera* camera, std::vector<DrawCall>& out) {
    for (const Renderer* r : batch.renderers)
        if (!camera) r->BuildOverlay(out);
    for (const auto& item : batch.items) {
        if (!item.visible || !item.graphic) continue;
        if (item.clipped && (item.clip.width <= 0 || item.clip.height <= 0)) continue;
        item.graphic->Rebuild();
        const std::vector<UISubMesh>& meshes = item.graphic->lastMesh();
        const Color tint = item.graphic->canvasRendererColor() * Color(1, 1, 1, item.alpha);
        if (tint.a <= 0) continue;
        const glm::mat4 m = item.graphic->transform()->localToWorldMatrix();
        for (const auto& mesh : meshes) {
            DrawCall call;
            // The material's texture offset and scale (a scrolling texture).
            call.texture = item.graphic->material ? item.graphic->material->DrawnTexture(mesh.texture) : mesh.texture;
            call.clipped = item.clipped;
            call.clip = item.clip;
            if (!camera) {
                call.vertices.reserve(mesh.vertices.size());
                for (auto& v : mesh.vertices) {
                    const glm::vec4 w = m * glm::vec4(v.position, 1.0f);
                    call.vertices.push_back({{w.x, w.y}, v.color * tint, v.uv});
                }
                call.indices = mesh.indices;
            } else {
                std::vector<glm::vec3> world(mesh.vertices.size());
                std::vector<Color> colors(mesh.vertices.size());
                std::vector<glm::vec2> uv(mesh.vertices.size());
                for (size_t i = 0; i < mesh.vertices.size(); ++i) {
                    world[i] = glm::vec3(m * glm::vec4(mesh.vertices[i].position, 1.0f));
                    colors[i] = mesh.vertices[i].color * tint;
                    uv[i] = mesh.vertices[i].uv;
                }
                ProjectTriangles(*camera, world, colors, uv, mesh.indices, call);
            }
            if (!call.indices.empty()) out.push_back(std::move(call));
        }
    }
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
            if (worldSpace ? !cam->Draws(b.root->gameObject()->layer) : b.camera != cam) continue;
            DrawBatch db;
            db.sortingLayer = b.sortingLayer;
            db.sortingOrder = b.sortingOrder;
            db.distance = glm::dot(b.root->transform()->position() - cam->transform()->position(), cam->forward());
            db.sequence = list.size();
            BuildDrawCalls(b, cam, db.calls);
            list.push_back(std::move(db));
        }
        SortBatches(list);
        device.Draw(list);
        RunImageEffects(device, *cam, effects);
    }
    RenderTexture::EndFrame();
    std::vector<DrawCall> calls;
    for (const auto& b : batches) {
        if (b.camera != nullptr) continue;
        calls.clear();
        BuildDrawCalls(b, nullptr, calls);
        for (auto& c : calls) device.Draw(c);
    }
    device.PurgeUnused();
}

}  // namespace engine
