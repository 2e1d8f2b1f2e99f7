/*
 * Runs a horizontal pager on top of a scroll view. InitPage must come first, since without a
 * template and a page limit the layout calls build nothing; LayoutNorPage or LayoutGrid then makes
 * pages, and each new page recomputes posList, the scroll position of every page. PageTo and the
 * end of a drag choose an index, SetPageIndex announces it and may build one more page, and the
 * chosen position becomes targethorizontal. Update moves the scroll view towards that target while
 * no drag is going on.
 */
#include "host/ui/UIPageView.h"

#include <cmath>
#include <string>

#include "engine/bundle/ObjectTemplate.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ScrollRect.h"
#include "host/base/DebugInfo.h"

namespace {
using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;
}  // namespace

// Looked up on need and not only in Start, so drags and Update also work when rect was left unset.
engine::ScrollRect* UIPageView::View() {
    if (!rect)
        if (auto* s = gameObject()->GetComponent<engine::ScrollRect>()) rect = s->RefAs<engine::ScrollRect>();
    return rect.get();
}

void UIPageView::Start() {
    View();
    // Update leaves the view alone until `delay` seconds after this moment.
    startime = static_cast<float>(engine::Time().time);
}

void UIPageView::InitPage(engine::GameObject* defItem, int maxPage) {
    maxPageNum = maxPage;
    defPage = defItem ? defItem->ref() : engine::Ref<engine::GameObject>();
}

// The copy is switched on whatever the template's own state, and its scale and position are reset
// under the new parent.
void UIPageView::Adopt(engine::GameObject* obj, engine::GameObject* parent) const {
    obj->SetActive(true);
    obj->SetParent(parent, false);
    obj->transform()->localScale = {1, 1, 1};
    obj->transform()->localPosition = {0, 0, 0};
}

engine::GameObject* UIPageView::CreateOnePage() {
    engine::GameObject* tmpl = defPage.get();
    if (!tmpl) {
        DebugInfo::Log("UIPageView: no page template (InitPage first)", LogLevel::Error);
        return nullptr;
    }
    engine::GameObject* page = engine::Instantiate(*tmpl, tmpl->parent());
    Adopt(page, tmpl->parent());
    // With createPage equal to the list's size this appends; the min keeps the insert position
    // inside the list should the two differ.
    pageList.insert(pageList.begin() + std::min<size_t>(static_cast<size_t>(createPage), pageList.size()), page->ref());
    ++createPage;
    // Pages are spread evenly over 0 to 1, so a new one moves the others: two pages sit at 0 and
    // 1, three at 0, 0.5 and 1. A single page gets 0, which avoids dividing by zero.
    posList.clear();
    for (int i = 0; i < createPage; ++i)
        posList.push_back(createPage > 1 ? static_cast<float>(i) / static_cast<float>(createPage - 1) : 0.0f);
    return page;
}

void UIPageView::NormalPage() {
    if (createPage >= maxPageNum) return;
    engine::GameObject* page = CreateOnePage();
    // CreateOnePage has already raised createPage, so the new page's index is one less.
    if (page && CreateItemCall) CreateItemCall(page, createPage - 1);
}

void UIPageView::LayoutNorPage() {
    // NormalPage stops at maxPageNum, so pages that already exist are not doubled by a repeated
    // call.
    for (int i = 0; i < maxPageNum; ++i) NormalPage();
    PageTo(0);
}

void UIPageView::GridPage() {
    if (createPage >= maxPageNum) return;
    if (!CreateOnePage()) return;
    engine::GameObject* tmpl = defGrid.get();
    if (!tmpl) return;
    const int n = row * column;
    // Each page is filled completely, and the callback gets the position counted across pages:
    // with 2 rows and 3 columns the second page covers 6 to 11.
    for (int p = (createPage - 1) * n; p < createPage * n; ++p) {
        engine::GameObject* parent = GetGridParentByPos(p);
        engine::GameObject* item = engine::Instantiate(*tmpl, parent);
        Adopt(item, parent);
        gridList.insert(gridList.begin() + std::min<size_t>(static_cast<size_t>(p), gridList.size()), item->ref());
        if (CreateItemCall) CreateItemCall(item, p);
    }
}

void UIPageView::LayoutGrid(engine::GameObject* gridItem, int myRow, int myColumn) {
    // Pages of no items would make every item position land on page 0.
    if (myRow <= 0 || myColumn <= 0) {
        DebugInfo::Log("UIPageView.LayoutGrid: rows and columns must be positive (" + std::to_string(myRow) + " x " +
                           std::to_string(myColumn) + ")",
                       LogLevel::Error);
        return;
    }
    defGrid = gridItem ? gridItem->ref() : engine::Ref<engine::GameObject>();
    row = myRow;
    column = myColumn;
    layoutGridItem = true;
    // Two pages are built, the first and one ahead; the limit in GridPage stops the second when
    // only one is allowed. Unlike LayoutNorPage, no page is selected here.
    GridPage();
    GridPage();
}

engine::GameObject* UIPageView::GetGridParentByPos(int pos) const {
    const int n = row * column;
    // With 6 items a page, position 13 belongs to page 2. Integer division rounds towards zero, so
    // -3 would also give page 0, which is why the next line tests pos itself.
    const int page = n > 0 ? pos / n : -1;
    if (page < 0 || page >= static_cast<int>(pageList.size()) || pos < 0) return defPage.get();
    engine::GameObject* p = pageList[static_cast<size_t>(page)].get();
    return p ? p : defPage.get();
}

void UIPageView::SetPageIndex(int index) {
    if (index == currentPageIndex) return;
    // Stored before the callback, so a handler that asks for the current page sees the new one,
    // and one that selects the same page again stops at the check above.
    currentPageIndex = index;
    if (OnPageChanged) OnPageChanged(index);
    // Reaching the last built page makes the next: with two pages, index 1 builds page 2, unless
    // maxPageNum is reached.
    if (index + 1 == createPage) {
        if (layoutGridItem) GridPage();
        else NormalPage();
    }
}

void UIPageView::PageTo(int index) {
    // Checked before anything is raised: no event for a page that is not there.
    if (index < 0 || index >= static_cast<int>(posList.size())) {
        DebugInfo::Log("UIPageView.PageTo: no page " + std::to_string(index) + " (" + std::to_string(posList.size()) +
                           " pages)",
                       LogLevel::Error);
        return;
    }
    SetPageIndex(index);
    // Read after the change: it may have made a page, which moves them all.
    targethorizontal = posList[static_cast<size_t>(index)];
}

void UIPageView::OnBeginDrag(engine::PointerEventData&) { isDrag = true; }

void UIPageView::OnEndDrag(engine::PointerEventData&) {
    isDrag = false;
    engine::ScrollRect* view = View();
    if (posList.empty() || !view) return;
    const float at = view->horizontalNormalizedPosition();
    // The strict comparison keeps the lower index on a tie. With positions 0, 0.5 and 1, a view
    // left at 0.3 picks page 1 (0.2 away against 0.3).
    size_t nearest = 0;
    for (size_t i = 1; i < posList.size(); ++i)
        if (std::fabs(posList[i] - at) < std::fabs(posList[nearest] - at)) nearest = i;
    SetPageIndex(static_cast<int>(nearest));
    // Read after SetPageIndex, which may have built a page and moved the positions. It is set even
    // when the page did not change, so a short drag glides back.
    if (nearest < posList.size()) targethorizontal = posList[nearest];
}

void UIPageView::Update() {
    engine::ScrollRect* view = View();
    if (!view || isDrag || posList.empty()) return;
    const auto& t = engine::Time();
    if (t.time - startime < delay) return;
    const float cur = view->horizontalNormalizedPosition();
    // Each frame covers a share of the remaining distance, so the glide slows as it nears the
    // page: smooting 4 and a 0.02 s frame give 0.08. Clamping to 1 makes a frame longer than 0.25
    // s land on the target and not overshoot it.
    const float k = static_cast<float>(t.deltaTime) * smooting;
    view->SetHorizontalNormalizedPosition(cur + (targethorizontal - cur) * std::min(std::max(k, 0.0f), 1.0f));
}
