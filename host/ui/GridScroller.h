#pragma once
// A list or grid of any length in a scroll view, shown with a fixed pool of
// cells: as many as fit in the view plus two spare lines. When the view
// scrolls, the cells whose items left the window move to the items that
// entered it and the fill callback is asked to show them. Lua owns the
// data; the scroller knows the count and which cell shows which index.
//
// It sits on the scroll view's object; the content object carries a grid
// layout that gives the cell size and spacing and is then switched off.
//
// Kept at every step: each held index has exactly one live cell, no cell is
// shared, and a cell not in the held set keeps the index it last showed
// (it is picked up again unchanged when its index comes back).
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Rect.h"
#include "engine/ui/Delegate.h"

namespace engine {
class GridLayoutGroup;
class RectTransform;
class ScrollRect;
}  // namespace engine

class GridScroller : public engine::Component {
public:
    enum class Movement { Horizontal = 0, Vertical = 1 };
    using OnChange = engine::Delegate<engine::RectTransform*, int>;

    // Settings.
    engine::Ref<engine::RectTransform> _itemPrefab;
    engine::Ref<engine::GridLayoutGroup> _grid;
    Movement _moveType = Movement::Vertical;

    void Init(OnChange onChange, int itemCount);
    void RefreshCurrentData();
    void RefreshCurrent();
    engine::RectTransform* GetItemRectTransform(int index);
    void ScrollToItemByIndex(int index);
    void AddItem(int index);
    void DeleteItem(int index);
    void OnValueChanged(glm::vec2 normalizedPosition);
    int ItemCount() const { return _itemCount; }

    // Read-outs for tests and the benchmark.
    const std::vector<int>& HeldIndices() const { return _transIndexSet; }
    int CellCount() const { return static_cast<int>(_transDict.size()); }
    int Columns() const { return _col; }
    int Rows() const { return _row; }
    int PoolSize() const { return _transCountMax; }
    // Cells moved to another index since Init.
    long long CellsMoved() const { return moved_; }

    void OnDestroy() override;

private:
    bool Guard(const char* op);
    void Clear();
    bool Measure();
    void CreateCell(int index);
    glm::vec2 PositionOf(int index) const;
    void Place(engine::RectTransform* cell, int index) const;
    // Calls the fill callback; false when the scroller died in it.
    bool Fill(engine::RectTransform* cell, int index);
    bool Dead() const;
    void UpdateContentSize();
    int FirstIndexAt(glm::vec2 anchored) const;
    void SwapTo(int startIndex);
    // Moves the cell of `from` to `to`; false when it could not.
    bool Move(int from, int to);
    engine::RectTransform* CellOf(int index) const;
    void ComputeShowRange();
    void MarkIdleCellsStale();
    int LinesOf(int count) const;
    engine::RectTransform* Content() const;

    OnChange _onChange;
    std::vector<int> _transIndexSet;  // insertion order
    std::vector<int> _showIndexSet;
    std::unordered_map<int, engine::Ref<engine::RectTransform>> _transDict;
    int _col = 0, _row = 0;
    int _itemCount = 0;
    int _transCount = 0;
    int _transCountMax = 0;
    engine::Ref<engine::ScrollRect> _scroller;
    engine::Rect _scrollerRect;
    glm::vec2 _cellSize{0.0f}, _spacing{0.0f}, _ItemSize{0.0f};
    int _showStartIndex = 0, _showEndIndex = 0;

    // Work lists of a swap, kept so a scroll allocates nothing.
    std::vector<int> entering_, leaving_;
    // Idle cells whose data changed since they were filled.
    std::vector<int> stale_;
    int listener_ = 0;
    engine::Ref<engine::ScrollRect> listenedTo_;
    bool inFill_ = false;
    long long moved_ = 0;
};
