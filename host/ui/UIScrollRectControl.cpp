/*
 * Reports when a drag ends at the far end of a scroll view, judged by its scrollbar. Start finds
 * the view and the bar and sets the threshold for the scroll direction; OnEndDrag compares the
 * bar's value with it and raises the event.
 */
#include "host/ui/UIScrollRectControl.h"

#include "engine/core/GameObject.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "host/base/DebugInfo.h"
#include "host/net/HelperTool.h"

namespace {
using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;
}  // namespace

void UIScrollRectControl::Start() {
    // References already set are kept; only empty ones are looked up.
    if (!mScrollRect)
        if (auto* s = HelperTool::FindInParents<engine::ScrollRect>(gameObject()))
            mScrollRect = s->RefAs<engine::ScrollRect>();
    engine::ScrollRect* view = mScrollRect.get();
    if (!view) return;
    // A view that scrolls both ways is treated as horizontal, here and in OnEndDrag. The far end
    // is 1 for horizontal and 0 for vertical, so the two comparisons there point in opposite
    // directions.
    if (view->horizontal) {
        mValue = 1.0f;
        if (!mBar)
            if (auto* b = view->horizontalScrollbar()) mBar = b->RefAs<engine::Scrollbar>();
    } else if (view->vertical) {
        mValue = 0.0f;
        if (!mBar)
            if (auto* b = view->verticalScrollbar()) mBar = b->RefAs<engine::Scrollbar>();
    }
}

void UIScrollRectControl::OnEndDrag(engine::PointerEventData&) {
    engine::Scrollbar* bar = mBar.get();
    engine::ScrollRect* view = mScrollRect.get();
    if (!bar) {
        DebugInfo::Log("The ScrollRect No ScrollBar!!!", LogLevel::Normal);
        return;
    }
    if (view && view->horizontal) {
        if (bar->value() >= mValue) _dragEndCallBack.Invoke();
        return;
    }
    if (view && view->vertical && bar->value() <= mValue) {
        _dragEndCallBack.Invoke();
        DebugInfo::Log("The ScrollRect No dibu!!!", LogLevel::Normal);
    }
}
