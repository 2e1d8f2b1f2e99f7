/*
 * Draws one quad over the element's rectangle, sampled through uvRect, and can size the element to
 * match its texture.
 */
#include "engine/ui/RawImage.h"

#include "engine/ui/RectTransform.h"

namespace engine {

// Setting the texture already held marks nothing dirty, so repeated calls cost no rebuild.
void RawImage::SetTexture(std::shared_ptr<Texture> t) {
    if (t == texture_) return;
    texture_ = std::move(t);
    SetAllDirty();
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    auto* rt = rectTransform();
    if (!rt) return;
    const Rect r = rt->rect();
    const UIVertex q[4] = {{{r.xMin(), r.yMin(), 0}, color_, {uvRect.xMin(), uvRect.yMin()}},
                           {{r.xMin(), r.yMax(), 0}, color_, {uvRect.xMin(), uvRect.yMax()}},
                           {{r.xMax(), r.yMax(), 0}, color_, {uvRect.xMax(), uvRect.yMax()}},
                           {{r.xMax(), r.yMin(), 0}, color_, {uvRect.xMax(), uvRect.yMin()}}};
    vh.AddQuad(q);
}

void RawImage::SetNativeSize() {
    auto* rt = rectTransform();
    if (!rt || !texture_) return;
    // With the anchors together the size delta is the whole size: a 256x128 texture with a uvRect
    // width of 0.5 gives 128x128.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({texture_->width() * uvRect.width, texture_->height() * uvRect.height});
}

}  // namespace engine
