/*
 * Keeps a drawable's mesh, tint fade and hit test. Setters only mark it dirty; NeedsRebuild
 * reports that flag or a changed size or pivot, and Rebuild then fills the mesh through
 * OnPopulateMesh and BuildSubMeshes before running the hooks. A fade is stored as endpoints and a
 * start time, so its colour is worked out whenever it is read.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRaycastFilter.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Indices are offset by the vertices already present: with four in place, the new triangles are
// 4,5,6 and 6,7,4.
void VertexHelper::AddQuad(const UIVertex (&q)[4]) {
    const int start = currentVertCount();
    for (auto& v : q) AddVert(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void Graphic::Awake() { gameObject()->ReplaceTransform<RectTransform>(); }

void Graphic::SetColor(Color c) {
    if (c == color_) return;
    color_ = c;
    SetVerticesDirty();
}

RectTransform* Graphic::rectTransform() const {
    return gameObject() ? dynamic_cast<RectTransform*>(gameObject()->transform()) : nullptr;
}

Canvas* Graphic::canvas() const { return FindCanvas(gameObject()); }

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    auto* rt = rectTransform();
    if (!rt) return;
    const Rect r = rt->rect();
    const UIVertex q[4] = {{{r.xMin(), r.yMin(), 0}, color_, {0, 0}},
                           {{r.xMin(), r.yMax(), 0}, color_, {0, 1}},
                           {{r.xMax(), r.yMax(), 0}, color_, {1, 1}},
                           {{r.xMax(), r.yMin(), 0}, color_, {1, 0}}};
    vh.AddQuad(q);
}

void Graphic::BuildSubMeshes(std::vector<UISubMesh>& out) {
    VertexHelper vh;
    OnPopulateMesh(vh);
    // Cleared before the empty check, so a graphic that draws nothing still counts as built.
    verticesDirty_ = false;
    if (vh.vertices().empty() || vh.indices().empty()) return;
    out.push_back({mainTexture(), vh.vertices(), vh.indices()});
}

void Graphic::Rebuild() {
    lastMesh_.clear();
    BuildSubMeshes(lastMesh_);
    // Cleared again because an override of BuildSubMeshes need not do it.
    verticesDirty_ = false;
    built_ = true;
    if (auto* rt = rectTransform()) {
        builtSize_ = rt->rect().size();
        builtPivot_ = rt->pivot();
    }
    // Hooks run last, when the mesh and the recorded size and pivot are already current.
    OnRebuilt();
    onRebuilt.Invoke();
}

bool Graphic::NeedsRebuild() const {
    if (!built_ || verticesDirty_) return true;
    auto* rt = rectTransform();
    return rt && (rt->rect().size() != builtSize_ || rt->pivot() != builtPivot_);
}

// Climbs from this object to the root and stops at the first filter that refuses.
bool Graphic::Raycast(glm::vec2 sp, const Camera* cam) {
    if (!isActiveAndEnabled()) return false;
    bool ignoreParentGroups = false;
    for (GameObject* g = gameObject(); g; g = g->parent()) {
        bool stopAfter = false;
        auto comps = g->components();  // a filter may change the list
        for (auto& c : comps) {
            if (!c->enabled() || c->IsDestroyed()) continue;
            if (auto* canvas = dynamic_cast<Canvas*>(c.get()); canvas && canvas->overrideSorting) stopAfter = true;
            auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c.get());
            if (!filter) continue;
            if (auto* group = dynamic_cast<CanvasGroup*>(c.get())) {
                // After a group that ignores its parents, later groups are skipped, but filters of
                // other kinds are still asked.
                if (ignoreParentGroups) continue;
                if (group->ignoreParentGroups) ignoreParentGroups = true;
            }
            if (!filter->IsRaycastLocationValid(sp, cam)) return false;
        }
        // Tested after the component loop, so filters on the sorting canvas's own object still
        // count.
        if (stopAfter) break;
    }
    return true;
}

namespace {
double Now(bool unscaled) {
    if (!Engine::HasCurrent()) return 0.0;
    auto& t = Engine::Current().time();
    return unscaled ? t.unscaledTime : t.time;
}
}  // namespace

Color Graphic::canvasRendererColor() const {
    if (fade_.duration <= 0) return fade_.to;
    // A 2 second fade started at 10 and read at 10.5 gives 0.25.
    const double t = (Now(fade_.unscaled) - fade_.start) / fade_.duration;
    return Color::Lerp(fade_.from, fade_.to, static_cast<float>(t));
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
    // Read before the fade is overwritten, so a fade begun during another starts from the colour
    // now shown. Channels not selected stay frozen at that value.
    const Color current = canvasRendererColor();
    if (!useRGB && !useAlpha) return;
    Color to = current;
    if (useRGB) { to.r = target.r; to.g = target.g; to.b = target.b; }
    if (useAlpha) to.a = target.a;
    fade_.from = current;
    fade_.to = to;
    fade_.unscaled = ignoreTimeScale;
    fade_.start = Now(ignoreTimeScale);
    fade_.duration = duration > 0 ? duration : 0;
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    CrossFadeColor(Color(1, 1, 1, alpha), duration, ignoreTimeScale, true, false);
}

Material& Graphic::writableMaterial() {
    if (!material || material.get() != ownMaterial_) {
        material = material ? std::make_shared<Material>(*material) : std::make_shared<Material>("UI/Default");
        ownMaterial_ = material.get();
        SetMaterialDirty();
    }
    return *material;
}

}  // namespace engine
