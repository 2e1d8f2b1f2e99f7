#pragma once
// A horizontal scroll view as a pager: pages made from a template (all at
// once, or for grids of items one page ahead of the user), a glide to the
// chosen page's position, the nearest page taken when a drag ends, and a
// callback on every page change.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Delegate.h"
#include "engine/ui/EventHandlers.h"

namespace engine {
class GameObject;
class ScrollRect;
}  // namespace engine

class UIPageView : public engine::Component, public engine::IBeginDragHandler, public engine::IEndDragHandler {
public:
    engine::Ref<engine::ScrollRect> rect;
    int currentPageIndex = -1;
    float targethorizontal = 0.0f;
    bool isDrag = false;
    float startime = 0.0f;
    float delay = 0.1f;
    int maxPageNum = 0;
    engine::Ref<engine::GameObject> defPage;
    int createPage = 0;
    engine::Ref<engine::GameObject> defGrid;
    int row = 0, column = 0;
    bool layoutGridItem = false;
    std::vector<engine::Ref<engine::GameObject>> gridList;
    std::vector<engine::Ref<engine::GameObject>> pageList;
    std::vector<float> posList;
    engine::Delegate<int> OnPageChanged;
    engine::Delegate<engine::GameObject*, int> CreateItemCall;
    float smooting = 4.0f;

    void InitPage(engine::GameObject* defItem, int maxPage);
    void LayoutNorPage();
    void LayoutGrid(engine::GameObject* gridItem, int myRow, int myColumn);
    void PageTo(int index);
    int GetCurrentPageIndex() const { return currentPageIndex; }
    engine::GameObject* GetGridParentByPos(int pos) const;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    void Start() override;
    void Update() override;

private:
    engine::GameObject* CreateOnePage();
    void NormalPage();
    void GridPage();
    void SetPageIndex(int index);
    void Adopt(engine::GameObject* obj, engine::GameObject* parent) const;
    engine::ScrollRect* View();
};
