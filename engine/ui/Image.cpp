/*
 * Builds the mesh that shows a sprite in one of four ways and answers alpha-based hit tests on it.
 * OnPopulateMesh picks the builder by type; simple and filled images use the aspect-corrected
 * DrawingRect, sliced and tiled ones the full rectangle. Builders fall back on each other: tiled
 * with a border becomes sliced, and sliced without one becomes simple. Radial fills cut the
 * rectangle into a fan with Sector and map each point to the texture with UVAt, so the picture is
 * uncovered, not squeezed.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {
namespace {

// Maps a point to texture coordinates by its share of the width and height; uv holds the minimum
// in x,y and the maximum in z,w. A rectangle of no width or height gives share 0 instead of
// dividing by zero.
glm::vec2 UVAt(const Rect& r, const glm::vec4& uv, glm::vec2 p) {
    const float tx = r.width != 0 ? (p.x - r.x) / r.width : 0;
    const float ty = r.height != 0 ? (p.y - r.y) / r.height : 0;
    return {uv.x + (uv.z - uv.x) * tx, uv.y + (uv.w - uv.y) * ty};
}

void Quad(VertexHelper& vh, glm::vec2 mn, glm::vec2 mx, glm::vec2 uvMin, glm::vec2 uvMax, Color c) {
    const UIVertex q[4] = {{{mn.x, mn.y, 0}, c, {uvMin.x, uvMin.y}},
                           {{mn.x, mx.y, 0}, c, {uvMin.x, uvMax.y}},
                           {{mx.x, mx.y, 0}, c, {uvMax.x, uvMax.y}},
                           {{mx.x, mn.y, 0}, c, {uvMax.x, uvMin.y}}};
    vh.AddQuad(q);
}

// Where a ray from a point in (or on) the rectangle leaves it.
glm::vec2 Exit(const Rect& r, glm::vec2 c, float deg) {
    const float a = glm::radians(deg);
    const glm::vec2 d{std::cos(a), std::sin(a)};
    // The nearest edge that the ray is heading for wins. Directions within 1e-6 of an axis skip
    // the parallel edges: cos(90°) is not exactly 0 in floats, and from a corner centre that tiny
    // value would give a distance of 0 and collapse the sector.
    float t = std::numeric_limits<float>::max();
    if (d.x > 1e-6f) t = std::min(t, (r.xMax() - c.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, (r.xMin() - c.x) / d.x);
    if (d.y > 1e-6f) t = std::min(t, (r.yMax() - c.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, (r.yMin() - c.y) / d.y);
    if (t == std::numeric_limits<float>::max()) t = 0;
    return c + d * std::max(0.0f, t);
}

// The part of the rectangle swept from startDeg by sweepDeg (counter-
// clockwise when positive) around a centre in or on it, as a fan.
std::vector<glm::vec2> Sector(const Rect& r, glm::vec2 c, float startDeg, float sweepDeg) {
    // The fan is the centre, the point where the first edge leaves the rectangle, the corners
    // passed on the way, then the point where the last edge leaves. Without those corners the
    // outline would cut straight across them.
    std::vector<glm::vec2> fan{c, Exit(r, c, startDeg)};
    struct Corner { float progress; glm::vec2 p; };
    std::vector<Corner> corners;
    const glm::vec2 pts[4] = {r.min(), {r.xMax(), r.yMin()}, r.max(), {r.xMin(), r.yMax()}};
    const float dir = sweepDeg >= 0 ? 1.0f : -1.0f;
    for (auto& p : pts) {
        const glm::vec2 v = p - c;
        // A centre that sits on a corner, as in 90 degree fills, has no angle to that corner.
        if (glm::dot(v, v) < 1e-8f) continue;
        float ang = glm::degrees(std::atan2(v.y, v.x));
        // Degrees travelled from the start in the sweep's direction, wrapped to 0..360. Starting
        // at 270 and going clockwise, a corner at -135 gives 405, which wraps to 45.
        float prog = std::fmod((ang - startDeg) * dir, 360.0f);
        if (prog < 0) prog += 360.0f;
        // Corners at either end of the sweep are dropped, since the exit points already stand
        // there.
        if (prog > 1e-4f && prog < std::fabs(sweepDeg) - 1e-4f) corners.push_back({prog, p});
    }
    std::sort(corners.begin(), corners.end(), [](const Corner& a, const Corner& b) { return a.progress < b.progress; });
    for (auto& k : corners) fan.push_back(k.p);
    fan.push_back(Exit(r, c, startDeg + sweepDeg));
    return fan;
}

}  // namespace

void Image::SetFillAmount(float v) {
    // Clamped before comparing, so setting 1.5 on a full image changes nothing and causes no
    // rebuild.
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == fillAmount_) return;
    fillAmount_ = v;
    SetVerticesDirty();
}

float Image::pixelsPerUnit() const {
    // A multiplier of zero or less counts as 1, which keeps it from zeroing or flipping the
    // divisor used for sizes.
    return SpritePixelsPerUnit() * (pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1.0f);
}

std::shared_ptr<Texture> Image::mainTexture() const {
    const auto& s = overrideSprite();
    return s ? s->texture : nullptr;
}

Rect Image::DrawingRect() const {
    auto* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect{};
    const auto& s = overrideSprite();
    // All four sizes must be positive, because the ratios divide by them.
    if (preserveAspect && s && s->rect.width > 0 && s->rect.height > 0 && r.width > 0 && r.height > 0) {
        const float spriteRatio = s->rect.width / s->rect.height;
        const float rectRatio = r.width / r.height;
        const glm::vec2 pivot = rt->pivot();
        // Shrinks the side that is too long and shifts the origin so the pivot stays put. A square
        // sprite in a 200 by 100 rectangle with pivot 0.5 becomes 100 wide and moves right by 50.
        if (spriteRatio > rectRatio) {
            const float old = r.height;
            r.height = r.width / spriteRatio;
            r.y += (old - r.height) * pivot.y;
        } else {
            const float old = r.width;
            r.width = r.height * spriteRatio;
            r.x += (old - r.width) * pivot.x;
        }
    }
    return r;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    if (!rectTransform()) return;
    const auto& s = overrideSprite();
    if (!s) {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    switch (type) {
        case Type::Simple: Simple(vh, DrawingRect()); break;
        case Type::Sliced: Sliced(vh, rectTransform()->rect()); break;
        case Type::Tiled: Tiled(vh, rectTransform()->rect()); break;
        case Type::Filled: Filled(vh, DrawingRect()); break;
    }
}

// This and the other three builders read the sprite without checking it; OnPopulateMesh has ruled
// out a missing one before they are called.
void Image::Simple(VertexHelper& vh, const Rect& r) const {
    const glm::vec4 uv = overrideSprite()->outerUV();
    Quad(vh, r.min(), r.max(), {uv.x, uv.y}, {uv.z, uv.w}, color_);
}

void Image::Sliced(VertexHelper& vh, const Rect& r) const {
    const auto& s = overrideSprite();
    if (!s->hasBorder()) {
        Simple(vh, r);
        return;
    }
    const float ppu = pixelsPerUnit();
    glm::vec4 b = s->border / ppu;  // left, bottom, right, top
    // Borders wider than the rectangle shrink in proportion.
    for (int axis = 0; axis < 2; ++axis) {
        const float combined = b[axis] + b[axis + 2];
        const float size = r.size()[axis];
        if (size < combined && combined > 0) {
            // Left and right borders of 30 in a width of 40 give k = 2/3, so each becomes 20 and
            // the middle column vanishes.
            const float k = size / combined;
            b[axis] *= k;
            b[axis + 2] *= k;
        }
    }
    const glm::vec4 o = s->outerUV(), in = s->innerUV();
    // Four cut lines on each axis bound a 3 by 3 grid. Border cells keep their size as the
    // rectangle grows, while the cells between them stretch.
    const float xs[4] = {r.xMin(), r.xMin() + b.x, r.xMax() - b.z, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + b.y, r.yMax() - b.w, r.yMax()};
    const float us[4] = {o.x, in.x, in.z, o.z};
    const float vs[4] = {o.y, in.y, in.w, o.w};
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            if (!fillCenter && x == 1 && y == 1) continue;
            // Cells that have shrunk to nothing are left out.
            if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
            Quad(vh, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, color_);
        }
}

void Image::Tiled(VertexHelper& vh, const Rect& r) const {
    const auto& s = overrideSprite();
    // Bordered sprites keep their frame; only plain sprites repeat.
    if (s->hasBorder()) {
        Sliced(vh, r);
        return;
    }
    const float ppu = pixelsPerUnit();
    const glm::vec2 tile = s->rect.size() / ppu;
    if (tile.x <= 0 || tile.y <= 0) return;
    const glm::vec4 uv = s->outerUV();
    // Bounded so a tiny tile on a huge rectangle cannot explode the mesh.
    const int nx = std::min(256, static_cast<int>(std::ceil(r.width / tile.x)));
    const int ny = std::min(256, static_cast<int>(std::ceil(r.height / tile.y)));
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const glm::vec2 mn{r.xMin() + x * tile.x, r.yMin() + y * tile.y};
            // The last column and row are cut at the edge and their texture by the same share:
            // tiles of 100 in a width of 250 make three columns, the third 50 wide showing half
            // the sprite.
            const glm::vec2 mx{std::min(mn.x + tile.x, r.xMax()), std::min(mn.y + tile.y, r.yMax())};
            const glm::vec2 frac = (mx - mn) / tile;
            Quad(vh, mn, mx, {uv.x, uv.y}, {uv.x + (uv.z - uv.x) * frac.x, uv.y + (uv.w - uv.y) * frac.y}, color_);
        }
}

void Image::Filled(VertexHelper& vh, const Rect& r) const {
    const float amount = fillAmount_;
    // Leaves the mesh empty, and BuildSubMeshes then emits nothing to draw.
    if (amount <= 0.001f) return;
    const glm::vec4 uv = overrideSprite()->outerUV();
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        glm::vec2 mn = r.min(), mx = r.max();
        const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
        const float len = r.size()[axis] * amount;
        // Origin 1 keeps the far edge fixed and moves the near one; other values do the reverse.
        if (fillOrigin == 1) mn[axis] = mx[axis] - len;
        else mx[axis] = mn[axis] + len;
        Quad(vh, mn, mx, UVAt(r, uv, mn), UVAt(r, uv, mx), color_);
        return;
    }
    glm::vec2 centre;
    float start, range;
    // Also guards the tables below, which have four entries, against an origin out of range.
    const int o = std::clamp(fillOrigin, 0, 3);
    // Start angle of each origin when sweeping clockwise; counter-clockwise
    // sweeps start from the other end of the range.
    if (fillMethod == FillMethod::Radial90) {
        // Centres are fractions of the rectangle, here its corners; the angles are in degrees,
        // counter-clockwise from the right.
        static const glm::vec2 c90[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        static const float s90[4] = {90, 0, 270, 180};
        centre = c90[o];
        start = s90[o];
        range = 90;
    } else if (fillMethod == FillMethod::Radial180) {
        static const glm::vec2 c180[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        static const float s180[4] = {180, 90, 0, 270};
        centre = c180[o];
        start = s180[o];
        range = 180;
    } else {
        static const float s360[4] = {270, 0, 90, 180};
        centre = {0.5f, 0.5f};
        start = s360[o];
        range = 360;
    }
    // A full circle covers the whole rectangle, so one quad replaces the fan.
    if (amount >= 0.999f && range >= 360) {
        Quad(vh, r.min(), r.max(), {uv.x, uv.y}, {uv.z, uv.w}, color_);
        return;
    }
    // For the bottom-left 90 degree fill, clockwise runs from 90 down towards 0, and
    // counter-clockwise from 0 up towards 90.
    const float from = fillClockwise ? start : start - range;
    const float sweep = (fillClockwise ? -1.0f : 1.0f) * range * amount;
    const glm::vec2 c = r.min() + centre * r.size();
    auto fan = Sector(r, c, from, sweep);
    const int base = vh.currentVertCount();
    for (auto& p : fan) vh.AddVert({p.x, p.y, 0}, color_, UVAt(r, uv, p));
    // Each triangle joins the centre to two neighbouring outline points, so n points give n - 2
    // triangles.
    for (int i = 1; i + 1 < static_cast<int>(fan.size()); ++i) vh.AddTriangle(base, base + i, base + i + 1);
}

void Image::SetNativeSize() {
    const auto& s = overrideSprite();
    auto* rt = rectTransform();
    if (!s || !rt) return;
    const float ppu = pixelsPerUnit();
    // The anchors are brought together first, so the size delta stands for the full size and not
    // for a difference from the anchored span.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(s->rect.size() / ppu);
    SetAllDirty();
}

float Image::preferredWidth() const {
    const auto& s = overrideSprite();
    if (!s) return 0;
    // Sliced and tiled images ask only for room for their borders, so one without a border prefers
    // 0.
    if (type == Type::Sliced || type == Type::Tiled) return (s->border.x + s->border.z) / pixelsPerUnit();
    return s->rect.width / pixelsPerUnit();
}

float Image::preferredHeight() const {
    const auto& s = overrideSprite();
    if (!s) return 0;
    if (type == Type::Sliced || type == Type::Tiled) return (s->border.y + s->border.w) / pixelsPerUnit();
    return s->rect.height / pixelsPerUnit();
}

bool Image::IsRaycastLocationValid(glm::vec2 sp, const Camera* cam) {
    // At a threshold of 0 or less the texture is not read, and above 1 no alpha could reach it, so
    // both are settled early.
    if (alphaHitTestMinimumThreshold <= 0) return true;
    if (alphaHitTestMinimumThreshold > 1) return false;
    const auto& s = overrideSprite();
    if (!s || !s->texture) return true;
    glm::vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), sp, cam, local)) return false;
    const Rect r = DrawingRect();
    if (r.width <= 0 || r.height <= 0) return false;
    const glm::vec2 n = (local - r.min()) / r.size();
    // The share of the drawn rectangle picks a pixel within the sprite's part of the texture: 0.25
    // across a sprite 32 wide starting at 64 reads column 72.
    const int px = static_cast<int>(std::floor(s->rect.x + n.x * s->rect.width));
    const int py = static_cast<int>(std::floor(s->rect.y + n.y * s->rect.height));
    return s->texture->GetPixel(px, py).a >= alphaHitTestMinimumThreshold;
}

}  // namespace engine
