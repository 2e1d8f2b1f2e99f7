/*
 * Builds a ring or disc mesh around the pivot and answers hit tests from the same outline.
 * OnPopulateMesh writes the rim points into the vertex lists while it emits triangles, and
 * IsRaycastLocationValid later counts edge crossings over those lists. The hit shape is thus the
 * one of the last mesh built, and a change to the fields shows in neither until the mesh is
 * rebuilt. Update keeps the thickness within half the width.
 */
#include "host/ui/CircleImage.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

void CircleImage::Update() {
    if (auto* rt = rectTransform()) {
        const float maxT = std::max(0.0f, rt->rect().width * 0.5f);
        const float t = std::clamp(thickness, 0.0f, maxT);
        // Marks the mesh dirty only when clamping changed the value, so an unchanged ring is not
        // rebuilt on every update.
        if (t != thickness) {
            thickness = t;
            SetVerticesDirty();
        }
    }
}

void CircleImage::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    // Emptied before the early return, so the hit test does not go on using the previous outline.
    innerVertices.clear();
    outterVertices.clear();
    auto* rt = rectTransform();
    if (!rt) return;
    const engine::Rect r = rt->rect();
    const float w = r.width, h = r.height, px = rt->pivot().x;
    // Fewer than 3 segments make no shape.
    const int n = std::max(3, segements);
    const float pct = std::clamp(fillPercent, 0.0f, 1.0f);
    // The number of rim points, rounded down: 20 segments at 0.5 give 10, and at 1 give 20.
    const int k = static_cast<int>(static_cast<float>(n) * pct);
    const float step = 6.2831855f / static_cast<float>(n);
    // The radius reaches from the pivot to the left edge: width 100 with pivot 0.5 gives 50, and a
    // thickness of 5 puts the inner rim at 45.
    const float R = w * px, rin = w * px - thickness;
    // Without a sprite the texture is plain white, so any UVs show the same;
    // its whole rectangle keeps the triangles' texture mapping non-degenerate
    // (the software renderer of headless runs drops a triangle whose UVs are
    // one point).
    glm::vec4 uv(0.0f, 0.0f, 1.0f, 1.0f);
    if (const auto& s = overrideSprite()) uv = s->outerUV();
    const glm::vec2 uvCentre((uv.x + uv.z) * 0.5f, (uv.y + uv.w) * 0.5f);
    // A zero width or height maps every point to the centre of the UVs.
    const glm::vec2 uvScale(w != 0 ? (uv.z - uv.x) / w : 0.0f, h != 0 ? (uv.w - uv.y) / h : 0.0f);
    // Points are relative to the pivot, so (0, 0) gets the middle of the UVs. With width 100 and
    // UVs from 0 to 1, x = 50 maps to 0.5 + 50 / 100 = 1.
    auto add = [&](glm::vec2 p) { vh.AddVert({p.x, p.y, 0.0f}, color_, uvCentre + p * uvScale); };
    const bool whole = fillPercent >= 1.0f;
    if (!fill) {
        for (int j = 0; j < k; ++j) {
            const float a = static_cast<float>(j) * step;
            const glm::vec2 in(rin * std::cos(a), rin * std::sin(a)), out(R * std::cos(a), R * std::sin(a));
            // Inner before outer is what the triangle indices rely on: rim point j has its inner
            // vertex at 2j and its outer one at 2j + 1.
            add(in);
            innerVertices.push_back(in);
            add(out);
            outterVertices.push_back(out);
        }
        for (int j = 0; j + 1 < k; ++j) {
            const int i = 2 * j;
            // Two triangles join rim points j and j + 1; for j = 0 they are 1, 0, 3 and 0, 2, 3.
            vh.AddTriangle(i + 1, i, i + 3);
            vh.AddTriangle(i, i + 2, i + 3);
        }
        // Only a full turn joins the last rim point back to the first. With k = 20 the triangles
        // are 39, 38, 1 and 38, 0, 1.
        if (whole && k >= 2) {
            vh.AddTriangle(2 * k - 1, 2 * k - 2, 1);
            vh.AddTriangle(2 * k - 2, 0, 1);
        }
    } else {
        // The centre is vertex 0, so rim point j becomes vertex j + 1 in the fan. innerVertices
        // stays empty for a disc and adds no crossings to the hit test.
        add({0.0f, 0.0f});
        for (int j = 0; j < k; ++j) {
            const float a = static_cast<float>(j) * step;
            const glm::vec2 out(R * std::cos(a), R * std::sin(a));
            add(out);
            outterVertices.push_back(out);
        }
        for (int j = 1; j < k; ++j) vh.AddTriangle(j, 0, j + 1);
        if (whole && k >= 2) vh.AddTriangle(k, 0, 1);
    }
}

int CircleImage::RayCrossing(glm::vec2 p, const std::vector<glm::vec2>& v, int count) {
    const int n = std::min(count, static_cast<int>(v.size()));
    int crossings = 0;
    for (int i = 0; i < n; ++i) {
        // The modulo closes the polygon by joining the last point to the first.
        const glm::vec2 a = v[static_cast<size_t>(i)], b = v[static_cast<size_t>((i + 1) % n)];
        // One end of the edge counts and the other does not, so a ray through a shared corner is
        // not counted twice along a side. A horizontal edge never matches, which keeps the
        // division below from being by zero.
        if ((a.y <= p.y && p.y < b.y) || (p.y < a.y && b.y <= p.y)) {
            const float x = a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
            if (p.x < x) ++crossings;
        }
    }
    return crossings;
}

bool CircleImage::Contains(glm::vec2 p, const std::vector<glm::vec2>& outer, const std::vector<glm::vec2>& inner) {
    // With radii 45 and 50, a point 47 from the centre crosses only the outer rim, 1, and hits;
    // one at 20 crosses both, 2, and misses.
    const int c = RayCrossing(p, inner, static_cast<int>(inner.size())) +
                  RayCrossing(p, outer, static_cast<int>(outer.size()));
    return c % 2 == 1;
}

bool CircleImage::IsRaycastLocationValid(glm::vec2 screenPoint, const engine::Camera* eventCamera) {
    // Without a sprite the filter lets everything through, so the outline does not limit hits.
    if (!overrideSprite()) return true;
    auto* rt = rectTransform();
    if (!rt) return true;
    glm::vec2 local(0.0f);
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, screenPoint, eventCamera, local))
        return false;
    // The local point and the stored vertices are in the same space, relative to the pivot, so
    // they compare directly.
    return Contains(local, outterVertices, innerVertices);
}
