// The page view, its marks, the scroll-end control and the vertical list
// layout as scripts see them.
#include "engine/core/GameObject.h"
#include "engine/ui/EventData.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Toggle.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/ui/UIPageView.h"
#include "host/ui/UIPageViewMark.h"
#include "host/ui/UIScrollRectControl.h"
#include "host/ui/UIVLayout.h"

namespace {

// A drag handler called from a script, with or without the event data.
template <class T, void (T::*Fn)(engine::PointerEventData&)>
auto DragCall() {
    return [](T& self, engine::PointerEventData* data) {
        engine::PointerEventData none;
        (self.*Fn)(data ? *data : none);
    };
}

}  // namespace

void RegisterPageViewsLua(lua_State* L) {
    lua::glue::RegisterEngineTypes(L);
    // Both drag handlers go through DragCall, so a script can call them with no event.
    // OnPageChanged and CreateItemCall are plain members that scripts can read and assign. delay,
    // maxPageNum, row and column are not offered here; they are template fields.
    lua::Class<UIPageView, engine::Component>(L, "UIPageView")
        .Method("InitPage", &UIPageView::InitPage)
        .Method("LayoutNorPage", &UIPageView::LayoutNorPage)
        .Method("LayoutGrid", &UIPageView::LayoutGrid)
        .Method("PageTo", &UIPageView::PageTo)
        .Method("GetCurrentPageIndex", &UIPageView::GetCurrentPageIndex)
        .Method("GetGridParentByPos", &UIPageView::GetGridParentByPos)
        .Method("OnBeginDrag", DragCall<UIPageView, &UIPageView::OnBeginDrag>())
        .Method("OnEndDrag", DragCall<UIPageView, &UIPageView::OnEndDrag>())
        .Field("OnPageChanged", &UIPageView::OnPageChanged)
        .Field("CreateItemCall", &UIPageView::CreateItemCall)
        .Field("smooting", &UIPageView::smooting);

    // These same four members are also template fields, so a value written by a script replaces
    // what the template set.
    lua::Class<UIPageViewMark, engine::Component>(L, "UIPageViewMark")
        .Field("toggleGroup", &UIPageViewMark::toggleGroup)
        .Field("togglePrefab", &UIPageViewMark::togglePrefab)
        .Field("pageView", &UIPageViewMark::pageView)
        .Field("count", &UIPageViewMark::count);

    // OnDragEndCallBack reads as the event (AddListener, ...); writing a
    // function makes it the only listener, nil clears it.
    lua::Class<UIScrollRectControl, engine::Component>(L, "UIScrollRectControl")
        .Method("OnEndDrag", DragCall<UIScrollRectControl, &UIScrollRectControl::OnEndDrag>())
        .Field("mBar", &UIScrollRectControl::mBar)
        .Property(
            "OnDragEndCallBack",
            [](UIScrollRectControl& c) { return lua::glue::EventOf(c, c._dragEndCallBack); },
            [](UIScrollRectControl& c, lua::Function fn) {
                // Clearing comes before the nil test, so assigning nil ends with no listener.
                // Assigning one function and then another leaves just the second, and listeners
                // added through the event are dropped as well.
                c._dragEndCallBack.RemoveAllListeners();
                // The listener captures its own copy of fn, since the parameter ends with this
                // setter.
                if (!fn.IsNil()) c._dragEndCallBack.AddListener([fn] { fn(); }, std::make_shared<lua::Function>(fn));
            });

    // IsUpdateLayout looks like a flag to scripts but is backed by a count: it reads true while
    // _reqUpdateCount is above zero, and writes go through SetIsUpdateLayout. The margins and
    // Spacing are bound directly, with no setter between.
    lua::Class<UIVLayout, engine::Component>(L, "UIVLayout")
        .Method("UpdateLayout", &UIVLayout::UpdateLayout)
        .Method("DestoryItem", &UIVLayout::DestoryItem)
        .Property("IsUpdateLayout", [](UIVLayout& v) { return v._reqUpdateCount > 0; }, &UIVLayout::SetIsUpdateLayout)
        .Field("TopMargin", &UIVLayout::TopMargin)
        .Field("BottomMargin", &UIVLayout::BottomMargin)
        .Field("LeftMargin", &UIVLayout::LeftMargin)
        .Field("RightMargin", &UIVLayout::RightMargin)
        .Field("Spacing", &UIVLayout::Spacing);
}
