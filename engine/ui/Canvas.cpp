/*
 * Sizes, places and refreshes UI trees from their topmost canvas. Other canvases are found by
 * walking up the parents, and a nested one takes its render mode and camera from the root. An
 * update runs in a fixed order: the root rectangle is fitted to the screen or camera, layout is
 * rebuilt inside it, then dirty graphics are rebuilt with the final sizes. LateUpdate does this
 * per canvas, and ForceUpdateCanvases does it at once for the current engine's world.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Starts at go itself, so callers looking for an enclosing canvas pass the parent. Disabled
// canvases are skipped, which makes a canvas under a disabled one count as a root.
Canvas* FindCanvas(const GameObject* go) {
    for (const GameObject* g = go; g; g = g->parent())
        for (auto* c : g->GetComponents<Canvas>())
            if (c->enabled()) return c;
    return nullptr;
}

void Canvas::Awake() { gameObject()->ReplaceTransform<RectTransform>(); }

bool Canvas::isRootCanvas() const {
    auto* p = gameObject() ? gameObject()->parent() : nullptr;
    return !p || !FindCanvas(p);
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    // Each round jumps to the nearest canvas found and goes on from its parent, so the last one
    // found is the topmost.
    for (GameObject* g = gameObject()->parent(); g; g = g->parent())
        if (auto* c = FindCanvas(g)) {
            root = c;
            g = c->gameObject();
        } else {
            break;
        }
    return root;
}

Canvas* Canvas::sortingCanvas() {
    Canvas* c = this;
    while (!c->overrideSorting && !c->isRootCanvas()) c = FindCanvas(c->gameObject()->parent());
    return c;
}

RectTransform* Canvas::rectTransform() const {
    return gameObject() ? dynamic_cast<RectTransform*>(gameObject()->transform()) : nullptr;
}

RenderMode Canvas::effectiveRenderMode() const {
    const Canvas* root = rootCanvas();
    // Without a camera there is nothing to place the canvas before, so it is treated as an
    // overlay.
    if (root->renderMode == RenderMode::ScreenSpaceCamera && !root->worldCamera) return RenderMode::ScreenSpaceOverlay;
    return root->renderMode;
}

Camera* Canvas::eventCamera() const {
    switch (effectiveRenderMode()) {
        case RenderMode::ScreenSpaceOverlay: return nullptr;
        case RenderMode::ScreenSpaceCamera: return rootCanvas()->worldCamera.get();
        case RenderMode::WorldSpace: {
            const Canvas* root = rootCanvas();
            return root->worldCamera ? root->worldCamera.get() : Camera::main();
        }
    }
    return nullptr;
}

void Canvas::UpdateRootRect() {
    if (!isRootCanvas()) return;
    auto* rt = rectTransform();
    if (!rt) return;
    // Runs before the world-space return below, so a scaler sets the factors in that mode too.
    if (auto* scaler = gameObject()->GetComponent<CanvasScaler>(); scaler && scaler->enabled()) {
        scaleFactor = scaler->ComputeScale({static_cast<float>(Input::screenWidth()), static_cast<float>(Input::screenHeight())});
        referencePixelsPerUnit = scaler->referencePixelsPerUnit;
    }
    const RenderMode mode = effectiveRenderMode();
    if (mode == RenderMode::WorldSpace) return;
    const float s = std::max(scaleFactor, 1e-4f);
    Rect pixels{0, 0, static_cast<float>(Input::screenWidth()), static_cast<float>(Input::screenHeight())};
    Camera* cam = mode == RenderMode::ScreenSpaceCamera ? worldCamera.get() : nullptr;
    if (cam) pixels = cam->pixelRect();
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0.5f, 0.5f});
    // The anchors coincide, so the size delta is the size itself. 1920x1080 pixels at scale 1.5
    // give 1280x720 units, which the scale set below stretches back over all the pixels.
    rt->SetSizeDelta(pixels.size() / s);
    float worldScale = s;
    if (!cam) {
        rt->SetPosition({pixels.center().x, pixels.center().y, 0.0f});
        rt->SetRotation(glm::quat(1, 0, 0, 0));
    } else {
        const Transform* ct = cam->transform();
        rt->SetPosition(ct->position() + cam->forward() * planeDistance);
        rt->SetRotation(ct->rotation());
        // One canvas unit covers s pixels, each this many world units wide at the plane's
        // distance.
        worldScale = s * cam->WorldUnitsPerPixel(planeDistance);
    }
    const glm::vec3 parentScale = rt->parent() ? rt->parent()->lossyScale() : glm::vec3(1.0f);
    // Divides out the parent's scale: a wanted 2 under a parent scaled by 4 becomes 0.5. An axis
    // the parent flattens to zero takes the undivided scale.
    for (int i = 0; i < 3; ++i) rt->localScale[i] = parentScale[i] != 0.0f ? worldScale / parentScale[i] : worldScale;
    rt->ForceUpdateRectTransforms();
}

namespace {
// Every enabled graphic of an active tree, masked, faded out or not.
void RebuildDirtyGraphics(GameObject* o) {
    // activeSelf is enough, since the walk starts at an active canvas and stops at inactive
    // objects.
    if (!o->activeSelf() || o->IsDestroyed()) return;
    for (auto* g : o->GetComponents<Graphic>())
        if (g->enabled() && g->NeedsRebuild()) g->Rebuild();
    auto kids = o->children();  // a rebuild hook may add children
    for (auto* ch : kids) RebuildDirtyGraphics(ch);
}
}  // namespace

void Canvas::UpdateCanvas() {
    // Nested canvases return here; their graphics are reached by the root's walk.
    if (!isRootCanvas() || !isActiveAndEnabled()) return;
    UpdateRootRect();
    if (auto* rt = rectTransform()) {
        LayoutRebuilder::RebuildTree(rt);
        rt->ForceUpdateRectTransforms();
    }
    RebuildDirtyGraphics(gameObject());
}

void Canvas::LateUpdate() { UpdateCanvas(); }

namespace {
void CollectRoots(GameObject* o, std::vector<Canvas*>& out) {
    if (!o->activeInHierarchy()) return;
    for (auto* c : o->GetComponents<Canvas>())
        if (c->isActiveAndEnabled()) {
            out.push_back(c);
            return;  // canvases below are nested
        }
    for (auto* ch : o->children()) CollectRoots(ch, out);
}
}  // namespace

std::vector<Canvas*> RootCanvases(const World& world) {
    std::vector<Canvas*> roots;
    for (auto* r : world.Roots()) CollectRoots(r, roots);
    return roots;
}

void Canvas::ForceUpdateCanvases() {
    if (!Engine::HasCurrent()) return;
    for (auto* c : RootCanvases(Engine::Current().world())) c->UpdateCanvas();
}

float CanvasScaler::ComputeScale(glm::vec2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    // A zero or negative reference side counts as 1, which keeps the divisions finite.
    const glm::vec2 ref{referenceResolution.x > 0 ? referenceResolution.x : 1.0f,
                        referenceResolution.y > 0 ? referenceResolution.y : 1.0f};
    const float sx = screen.x / ref.x, sy = screen.y / ref.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand: return std::min(sx, sy);
        case ScreenMatchMode::Shrink: return std::max(sx, sy);
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
            const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
            // Blends in log space so that doubling and halving cancel out. For ratios 2 and 1 with
            // match 0.5, the logs 1 and 0 blend to 0.5, giving a scale of about 1.41.
            const float lw = std::log2(std::max(sx, 1e-6f)), lh = std::log2(std::max(sy, 1e-6f));
            return std::exp2(lw + (lh - lw) * m);
        }
    }
}

bool GroupsAllowInteraction(const GameObject* go) {
    for (const GameObject* g = go; g; g = g->parent()) {
        bool stop = false;
        for (auto* grp : g->GetComponents<CanvasGroup>()) {
            if (!grp->enabled()) continue;
            if (!grp->interactable) return false;
            // Only stops the climb after this object, so its remaining groups can still refuse.
            if (grp->ignoreParentGroups) stop = true;
        }
        if (stop) break;
    }
    return true;
}

}  // namespace engine
