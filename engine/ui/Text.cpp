/*
 * Lays out a string through GenerateText and turns the result into meshes. settings() gathers the
 * fields, rectangle and raster scale into one value, and layout() regenerates only when that value
 * or the string differs from the cached pair. The mesh methods and fontSizeUsed read that layout,
 * while preferred sizes have a cache of their own.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Text::SetText(std::string value) {
    if (value == text_) return;
    text_ = std::move(value);
    // The caches need no reset here because they compare the string themselves.
    SetVerticesDirty();
}

float Text::pixelsPerUnit() const {
    Canvas* c = canvas();
    if (!c) return 1.0f;
    Canvas* root = c->rootCanvas();
    float k = root->scaleFactor;
    // A scaled element (or a scaled panel above it) shows its text larger.
    const float mine = transform()->lossyScale().y;
    // Outside overlay mode, a scaleFactor of 2 with scales of 3 here and 1.5 at the root gives 2 *
    // 3 / 1.5 = 4. A root scale of zero leaves scaleFactor alone.
    const float rootScale = root->transform()->lossyScale().y;
    if (rootScale != 0 && root->effectiveRenderMode() == RenderMode::ScreenSpaceOverlay) k = mine;
    else if (rootScale != 0) k *= mine / rootScale;
    // The absolute value lets mirrored elements with a negative scale keep a usable raster size.
    return std::clamp(std::fabs(k), 0.01f, 16.0f);
}

TextSettings Text::settings() const {
    TextSettings s;
    s.font = font;
    s.fontSize = fontSize;
    s.fontStyle = fontStyle;
    s.color = color_;
    s.lineSpacing = lineSpacing;
    s.richText = supportRichText;
    s.alignment = alignment;
    s.horizontalOverflow = horizontalOverflow;
    s.verticalOverflow = verticalOverflow;
    if (auto* rt = rectTransform()) {
        s.extents = rt->rect().size();
        s.pivot = rt->pivot();
    }
    s.pixelsPerUnit = pixelsPerUnit();
    return s;
}

const TextLayout& Text::layout() {
    TextSettings s = settings();
    if (hasCache_ && s == cachedSettings_ && text_ == cachedText_) return cached_;
    // Saved before best fit alters s.fontSize; otherwise the next call's settings would not match
    // and the search would run again.
    cachedSettings_ = s;
    cachedText_ = text_;
    hasCache_ = true;
    cachedSize_ = fontSize;
    if (resizeTextForBestFit) {
        // The largest size in range whose layout fits the rectangle.
        int lo = std::max(1, resizeTextMinSize), hi = std::max(lo, resizeTextMaxSize);
        // The smallest size is used even if it does not fit.
        int best = lo;
        // Binary search, relying on larger sizes not fitting once a smaller one fails: in 10..40,
        // if 25 fits, 33 is tried next, and if that fails the range becomes 26..32.
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            TextSettings t = s;
            t.fontSize = mid;
            // Measures the full height; truncated text could seem to fit.
            t.verticalOverflow = VerticalWrapMode::Overflow;
            const glm::vec2 size = GenerateText(text_, t).size;
            const bool fits = size.y <= s.extents.y + 0.01f &&
                              (s.horizontalOverflow == HorizontalWrapMode::Wrap || size.x <= s.extents.x + 0.01f);
            if (fits) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        s.fontSize = best;
        cachedSize_ = best;
    }
    cached_ = GenerateText(text_, s);
    return cached_;
}

int Text::fontSizeUsed() {
    // The size is worked out during layout, so that must be current first.
    layout();
    return cachedSize_;
}

void Text::BuildSubMeshes(std::vector<UISubMesh>& out) {
    verticesDirty_ = false;
    const TextLayout& l = layout();
    for (const auto& g : l.glyphs) {
        if (!g.texture) continue;
        // Looked up afresh for each glyph, because push_back on out may move the meshes and leave
        // an older pointer dangling.
        UISubMesh* mesh = nullptr;
        for (auto& m : out)
            if (m.texture == g.texture) mesh = &m;
        if (!mesh) {
            out.push_back({g.texture, {}, {}});
            mesh = &out.back();
        }
        // Indices count within one mesh: its second quad starts at 4 and adds 4, 5, 6, 6, 7, 4.
        const int base = static_cast<int>(mesh->vertices.size());
        mesh->vertices.push_back({{g.min.x, g.min.y, 0}, g.color, {g.uv.x, g.uv.y}});
        mesh->vertices.push_back({{g.min.x, g.max.y, 0}, g.color, {g.uv.x, g.uv.w}});
        mesh->vertices.push_back({{g.max.x, g.max.y, 0}, g.color, {g.uv.z, g.uv.w}});
        mesh->vertices.push_back({{g.max.x, g.min.y, 0}, g.color, {g.uv.z, g.uv.y}});
        mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
    }
}

void Text::GetTextMeshVertices(std::vector<glm::vec3>& out) {
    out.clear();
    const TextLayout& l = layout();
    out.reserve(l.charQuads.size() * 4);
    for (const auto& q : l.charQuads)
        for (const auto& v : q) out.emplace_back(v.x, v.y, 0.0f);
}

glm::vec2 Text::PreferredSize() const {
    TextSettings s = settings();
    // The settings include the rectangle's size, so a resize also recomputes this.
    if (!hasPref_ || !(s == prefSettings_) || text_ != prefText_) {
        prefSettings_ = s;
        prefText_ = text_;
        prefSize_ = PreferredTextSize(text_, s);
        hasPref_ = true;
    }
    return prefSize_;
}

float Text::preferredWidth() const { return PreferredSize().x; }
float Text::preferredHeight() const { return PreferredSize().y; }

}  // namespace engine
