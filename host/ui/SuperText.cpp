/*
 * Shows link markup as coloured text, places images over quad tags, and measures line boxes for
 * BoundText. In SuperText, Convert turns the stored markup into displayed text and link records,
 * and marking the vertices dirty matches the pooled images to the quad tags. Positions are known
 * only after the mesh is built, so OnRebuilt fills the link boxes and moves the images. Pointer
 * events then hit-test those boxes, and a press or release converts the markup again to change the
 * link's colour.
 */
#include "host/ui/SuperText.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "host/ui/BuiltinSprites.h"
#include "host/ui/RichTextMarkup.h"
#include "host/ui/TextMask.h"

void SuperText::SetText(std::string value) {
    m_orignText = std::move(value);
    Convert();
}

void SuperText::Convert() {
    std::vector<HrefRecord> records;
    std::string shown = ConvertHrefMarkup(m_orignText, m_curClickHrefID, records);
    m_HrefInfos.clear();
    // The boxes start out empty, so a link cannot be hit until OnRebuilt has measured the new
    // mesh.
    for (auto& r : records) m_HrefInfos.push_back({r.startIndex, r.endIndex, std::move(r.name), {}});
    // The base version is named on purpose: this class's SetText would store the converted text as
    // the markup and call Convert again without end.
    engine::Text::SetText(std::move(shown));
    SetVerticesDirty();
}

void SuperText::SetVerticesDirty() {
    engine::Text::SetVerticesDirty();
    // Without a game object there are no children to search and no parent for new images.
    if (gameObject()) UpdateQuadImages();
}

void SuperText::UpdateQuadImages() {
    m_ImagesVertexIndex.clear();
    const auto quads = FindQuadTags(text());
    for (const auto& q : quads) {
        // The last vertex of the tag's first character. A tag at code point 5 gives 23, and
        // OnRebuilt steps back from it to the corners at 20 and 22.
        m_ImagesVertexIndex.push_back(4 * q.charIndex + 3);
        // Dropping images that were destroyed elsewhere keeps the pool dense, as tag k always uses
        // pool entry k.
        m_ImagesPool.erase(std::remove_if(m_ImagesPool.begin(), m_ImagesPool.end(),
                                          [](const engine::Ref<engine::Image>& r) { return !r; }),
                           m_ImagesPool.end());
        // An empty pool first adopts the images on active children, so ones already placed under
        // the text are reused before any are created.
        if (m_ImagesPool.empty())
            for (auto* ch : gameObject()->children())
                if (ch->activeSelf())
                    if (auto* img = ch->GetComponent<engine::Image>()) m_ImagesPool.push_back(img->RefAs<engine::Image>());
        if (m_ImagesPool.size() < m_ImagesVertexIndex.size()) {
            engine::GameObject* go = gameObject()->world()->CreateObject("quad", gameObject());
            go->layer = gameObject()->layer;
            auto* img = go->AddComponent<engine::Image>();
            // The image lies over the text and must not take the pointer events meant for its
            // links.
            img->raycastTarget = false;
            if (auto* rt = img->rectTransform()) {
                rt->localPosition = glm::vec3(0.0f);
                rt->localRotation = glm::quat(1, 0, 0, 0);
                rt->localScale = glm::vec3(1.0f);
            }
            m_ImagesPool.push_back(img->RefAs<engine::Image>());
        }
        engine::Image* img = m_ImagesPool[m_ImagesVertexIndex.size() - 1].get();
        if (!img) continue;
        // This runs each time the vertices are marked dirty, so a sprite that already carries the
        // tag's name is not loaded again.
        if (!img->sprite() || img->sprite()->name != q.name) img->SetSprite(BuiltinSprites::Load(q.name));
        const float size = ParseQuadSize(q.size, static_cast<float>(fontSize));
        if (auto* rt = img->rectTransform()) rt->SetSizeDelta({size, size});
        img->SetEnabled(true);
    }
    // Images beyond the last tag are switched off but stay in the pool for a later text with more
    // tags.
    for (size_t i = quads.size(); i < m_ImagesPool.size(); ++i)
        if (engine::Image* img = m_ImagesPool[i].get()) img->SetEnabled(false);
}

void SuperText::OnRebuilt() {
    GetTextMeshVertices(mesh_);
    const int count = static_cast<int>(mesh_.size());
    // Link boxes: one rectangle per line the link's characters cover.
    for (auto& h : m_HrefInfos) {
        h.boxes.clear();
        bool open = false;
        glm::vec2 mn(0.0f), mx(0.0f);
        // Steps one character at a time and stops at the end of the mesh, which may hold fewer
        // quads than the records expect.
        for (int i = h.startIndex; i + 3 < count && i <= h.endIndex; i += 4) {
            const glm::vec3 tl = mesh_[static_cast<size_t>(i)], br = mesh_[static_cast<size_t>(i + 2)];
            if (tl.y == br.y) continue;  // flat: a tag or a space
            const glm::vec2 a(std::min(tl.x, br.x), std::min(tl.y, br.y)), b(std::max(tl.x, br.x), std::max(tl.y, br.y));
            // A new line needs both a jump back to the left and a drop below the box so far. With
            // a box of x 80 to 200 and y 0 to 20, a character at x 0 and y -20 to -2 closes it and
            // opens another.
            if (open && a.x < mx.x - 1.0f && a.y < mn.y) {  // the link wrapped onto a new line
                h.boxes.push_back(engine::Rect::MinMax(mn, mx));
                open = false;
            }
            if (!open) {
                mn = a;
                mx = b;
                open = true;
            } else {
                mn = glm::min(mn, a);
                mx = glm::max(mx, b);
            }
        }
        if (open) h.boxes.push_back(engine::Rect::MinMax(mn, mx));
    }
    // Each image over the box its tag left (the tag's first character).
    for (size_t k = 0; k < m_ImagesVertexIndex.size() && k < m_ImagesPool.size(); ++k) {
        const int v = m_ImagesVertexIndex[k];
        engine::Image* img = m_ImagesPool[k].get();
        // A tag whose quad is not in the mesh leaves its image where it was.
        if (!img || v < 3 || v >= count) continue;
        const glm::vec3 tl = mesh_[static_cast<size_t>(v - 3)], br = mesh_[static_cast<size_t>(v - 1)];
        if (auto* rt = img->rectTransform()) {
            rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
            rt->SetPivot({0.5f, 0.5f});
            // The text's local space has its origin at the pivot; the child's
            // anchor sits at the rectangle's centre.
            const engine::Rect r = rectTransform()->rect();
            rt->SetAnchoredPosition(glm::vec2((tl + br) * 0.5f) - r.center());
        }
    }
}

const HrefInfo* SuperText::HitLocal(glm::vec2 p) const {
    for (const auto& h : m_HrefInfos)
        for (const auto& b : h.boxes)
            if (b.Contains(p)) return &h;
    return nullptr;
}

int SuperText::HitTest(const engine::PointerEventData& e) const {
    auto* rt = rectTransform();
    glm::vec2 local(0.0f);
    if (!rt || !engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, e.position, e.pressEventCamera(), local))
        return -1;
    const HrefInfo* h = HitLocal(local);
    // HitLocal returns a pointer into m_HrefInfos, so the subtraction gives the link's index. The
    // pointer is only good until the next Convert, the index outlasts it while the markup is
    // unchanged.
    return h ? static_cast<int>(h - m_HrefInfos.data()) : -1;
}

void SuperText::OnPointerDown(engine::PointerEventData& e) {
    const int hit = HitTest(e);
    if (hit < 0) {
        e.Reset();
        return;
    }
    // Set before Convert, which reads it to choose the link that gets its click colour.
    m_curClickHrefID = hit;
    Convert();
}

void SuperText::OnPointerUp(engine::PointerEventData& e) {
    const int hit = HitTest(e);
    if (hit >= 0 && hit == m_curClickHrefID) {
        // The name is copied because a listener may set a new text, which replaces m_HrefInfos
        // during the call.
        const std::string name = m_HrefInfos[static_cast<size_t>(hit)].name;
        if (auto ev = m_OnHrefClick) ev->Invoke(name);
    } else if (hit < 0) {
        e.Reset();
    }
    // Any release ends the press, on a link or not, and Convert brings back the normal colour.
    m_curClickHrefID = -1;
    Convert();
}

// ---- BoundText ----

void BoundText::Box::Encapsulate(glm::vec3 p) {
    const glm::vec3 mn = glm::min(center - size * 0.5f, p), mx = glm::max(center + size * 0.5f, p);
    center = (mn + mx) * 0.5f;
    size = mx - mn;
}

void BoundText::CalcBounds(const std::vector<glm::vec3>& v) {
    _textBounds.clear();
    const size_t n = v.size();
    if (n > 0) {
        // Starts as a point at the first vertex, so the first line does not stretch from the
        // origin.
        Box box{v[0], glm::vec3(0.0f)};
        size_t i = 0;
        while (i < n) {
            if (i % 4 != 0) {
                box.Encapsulate(v[i]);
                ++i;
                continue;
            }
            if (i + 3 < n && v[i].y == v[i + 1].y && v[i].y == v[i + 2].y && v[i].y == v[i + 3].y) {
                box.size.x += v[i + 2].x - v[i].x;  // a flat quad widens the line about its centre
                i += 4;
                continue;
            }
            // Characters of one line run to the right, so a quad that starts more than 1 unit left
            // of the box's right edge begins a new line. With the edge at 200, a quad at 0 starts
            // a box, while one at 199.5 still joins.
            if (box.xMax() > v[i].x + 1.0f) {
                _textBounds.push_back(box);
                box = Box{v[i], glm::vec3(0.0f)};
            } else {
                box.Encapsulate(v[i]);
            }
            ++i;
        }
        _textBounds.push_back(box);
    }
    // Set for an empty mesh too: no lines is also a known result.
    _known = true;
    if (TextMask* m = textMask.get(); m && m->ReqInit()) {
        // Cleared before initMask runs, so a request made during that call is not wiped out
        // afterwards.
        m->SetReqInit(false);
        m->initMask();
    }
}

void BoundText::OnRebuilt() {
    std::vector<glm::vec3> v;
    GetTextMeshVertices(v);
    CalcBounds(v);
}
