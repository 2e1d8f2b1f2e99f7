/*
 * Shows a long list in a scrolling grid with a limited pool of cells that are moved and refilled
 * as the view scrolls. Init measures the view, creates the cells and listens to the ScrollRect;
 * each scroll event turns the content's position into a first index, and SwapTo re-keys cells from
 * indices that left the window to those that entered. _transDict maps indices to cells, while
 * _transIndexSet lists the held window, so a cell can sit idle in the first alone. The fill
 * callback may destroy the scroller, so walks stop when Fill returns false.
 */
#include "host/ui/GridScroller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/bundle/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "host/base/DebugInfo.h"

namespace {

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Only reports; the caller still has to return.
void OutOfRange(const char* op, int index, int count) {
    DebugInfo::Log(std::string("GridScroller.") + op + ": index out of range index: " + std::to_string(index) +
                       " _itemCount: " + std::to_string(count),
                   LogLevel::Error);
}

}  // namespace

engine::RectTransform* GridScroller::Content() const {
    engine::GridLayoutGroup* grid = _grid.get();
    return grid ? grid->rectTransform() : nullptr;
}

// A call into the scroller from its own fill callback would change the
// pool under the walk that is filling it.
bool GridScroller::Guard(const char* op) {
    if (!inFill_) return true;
    DebugInfo::Log(std::string("GridScroller.") + op + " was called from the scroller's own fill callback; refused",
                   LogLevel::Error);
    return false;
}

void GridScroller::OnDestroy() {
    // Uses the scroll view the listener was added to, which may differ from the one now in
    // _scroller.
    if (auto* s = listenedTo_.get()) s->onValueChanged.RemoveListener(listener_);
    listener_ = 0;
}

glm::vec2 GridScroller::PositionOf(int index) const {
    if (_moveType == Movement::Vertical)
        return {_ItemSize.x * static_cast<float>(index % _col), -_ItemSize.y * static_cast<float>(index / _col)};
    return {_ItemSize.x * static_cast<float>(index / _row), -_ItemSize.y * static_cast<float>(index % _row)};
}

void GridScroller::Place(engine::RectTransform* cell, int index) const { cell->SetAnchoredPosition(PositionOf(index)); }

// Asked after each callback. A pending destroy already counts, so a walk does not go on filling
// cells of an object about to vanish.
bool GridScroller::Dead() const {
    return IsDestroyed() || !gameObject() || gameObject()->IsDestroyed() || gameObject()->IsDestroyPending();
}

// The caller holds the scroller (shared_from_this) across the walk, so a
// callback that destroys it leaves it readable until the walk stops.
bool GridScroller::Fill(engine::RectTransform* cell, int index) {
    // Without a callback there is nothing to fill, and the walk goes on as long as the scroller
    // lives.
    if (!_onChange) return !Dead();
    // While this is set, Guard refuses calls that would change the pool, so the containers being
    // walked stay as they are.
    inFill_ = true;
    _onChange(cell, index);
    inFill_ = false;
    return !Dead();
}

// Null covers an index with no entry as well as an entry whose cell is gone, so a key in
// _transDict alone does not prove there is a usable cell.
engine::RectTransform* GridScroller::CellOf(int index) const {
    auto it = _transDict.find(index);
    if (it == _transDict.end()) return nullptr;
    engine::RectTransform* cell = it->second.get();
    return cell && !cell->gameObject()->IsDestroyed() ? cell : nullptr;
}

int GridScroller::LinesOf(int count) const {
    const int perLine = _moveType == Movement::Vertical ? _col : _row;
    // Rounds up so a part line counts: 10 items at 3 per line give (10 + 2) / 3 = 4. Before a
    // successful measurement the line size can be 0, which gives 0 lines.
    return perLine > 0 ? (count + perLine - 1) / perLine : 0;
}

void GridScroller::Clear() {
    _transIndexSet.clear();
    _showIndexSet.clear();
    _showStartIndex = _showEndIndex = 0;
    stale_.clear();
    engine::RectTransform* content = Content();
    engine::GameObject* prefab = _itemPrefab ? _itemPrefab->gameObject() : nullptr;
    // Old cells go at once, so the new pool is measured and filled alone;
    // the cell template, when it lives in the content, is only hidden.
    if (content) {
        // A copy, because destroying a child changes the parent's list during the walk.
        std::vector<engine::GameObject*> children = content->gameObject()->children();
        for (engine::GameObject* child : children) {
            if (child == prefab) {
                child->SetActive(false);
                continue;
            }
            child->world()->DestroyImmediate(child);
        }
    }
    _transDict.clear();
}

// Derives the pool's dimensions from the view and the grid. On failure _transCountMax keeps the 0
// that Init gave it, which later calls read as not measured.
bool GridScroller::Measure() {
    _scroller = gameObject()->GetComponent<engine::ScrollRect>()
                    ? gameObject()->GetComponent<engine::ScrollRect>()->RefAs<engine::ScrollRect>()
                    : engine::Ref<engine::ScrollRect>();
    engine::ScrollRect* scroller = _scroller.get();
    engine::GridLayoutGroup* grid = _grid.get();
    if (!scroller || !grid || !_itemPrefab) {
        DebugInfo::Log("GridScroller.Init: the scroll view, the grid or the cell template is missing", LogLevel::Error);
        return false;
    }
    auto* viewRect = dynamic_cast<engine::RectTransform*>(transform());
    if (!viewRect) {
        DebugInfo::Log("GridScroller.Init: the scroll view has no rectangle", LogLevel::Error);
        return false;
    }
    // The view's own size may still come from a pending layout.
    if (auto* parent = viewRect->parentRectTransform()) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
    _scrollerRect = viewRect->rect();
    // Scrolling is limited to one axis, since the window of indices is computed from that axis
    // alone.
    scroller->vertical = _moveType == Movement::Vertical;
    scroller->horizontal = _moveType == Movement::Horizontal;
    _cellSize = grid->cellSize;
    _spacing = grid->spacing;
    _ItemSize = _cellSize + _spacing;
    // The grid serves only as a source of sizes. Left enabled, it would lay the cells out itself
    // and override the positions set by Place.
    grid->SetEnabled(false);
    // Written as a negated comparison so that NaN fails too; the pitch is a divisor from here on.
    if (!(_ItemSize.x > 0.0f) || !(_ItemSize.y > 0.0f)) {
        DebugInfo::Log("GridScroller.Init: the cell pitch (cell size plus spacing) must be positive", LogLevel::Error);
        return false;
    }
    // The last cell needs no spacing after it, so one spacing is added to the view. Width 320 with
    // cells of 100 and spacing 10 gives 330 / 110 = 3 columns, where 320 / 110 would give only 2.
    _col = static_cast<int>((_scrollerRect.width + _spacing.x) / _ItemSize.x);
    _row = static_cast<int>((_scrollerRect.height + _spacing.y) / _ItemSize.y);
    if (_col < 1 || _row < 1) {
        DebugInfo::Log("GridScroller.Init: the view is smaller than one cell", LogLevel::Error);
        _col = _row = 0;
        return false;
    }
    // Two spare lines along the scroll axis cover lines that are partly visible at the edges. A
    // view of 3 columns and 4 lines gets 6 lines, a pool of 18 cells.
    if (_moveType == Movement::Vertical) _row += 2;
    else _col += 2;
    _transCountMax = _col * _row;
    return true;
}

void GridScroller::CreateCell(int index) {
    engine::RectTransform* content = Content();
    engine::GameObject* prefab = _itemPrefab ? _itemPrefab->gameObject() : nullptr;
    // Returns without a cell when the content or template is gone, so callers look the cell up
    // with CellOf afterwards.
    if (!content || !prefab || prefab->IsDestroyed()) return;
    engine::GameObject* obj = engine::Instantiate(*prefab, content->gameObject());
    obj->SetName(std::to_string(index));
    // The template may have been hidden by Clear, and the copy must show.
    obj->SetActive(true);
    auto* cell = obj->ReplaceTransform<engine::RectTransform>();
    // Anchors and pivot at the top left make the anchored position equal to the offset from
    // PositionOf, whatever the content's size.
    cell->SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
    cell->SetPivot({0.0f, 1.0f});
    cell->SetSizeDelta(_cellSize);
    Place(cell, index);
    // The list of held indices and the map are extended together, so a new cell is held from the
    // start. It is not filled here; that is left to the caller.
    _transIndexSet.push_back(index);
    _transDict[index] = cell->RefAs<engine::RectTransform>();
}

void GridScroller::Init(OnChange onChange, int itemCount) {
    if (!Guard("Init")) return;
    // Keeps the scroller alive until the function ends, even if a fill callback drops the last
    // other reference.
    auto keep = shared_from_this();
    // Without this a second Init would leave the old listener in place and each scroll event would
    // arrive twice.
    if (auto* s = listenedTo_.get()) s->onValueChanged.RemoveListener(listener_);
    listener_ = 0;
    listenedTo_.reset();
    Clear();
    _onChange = std::move(onChange);
    _itemCount = std::max(itemCount, 0);
    // Zeroed before measuring, so that after a failed Init the scroll, add and delete calls return
    // early instead of dividing by unset sizes.
    _transCount = _transCountMax = 0;
    moved_ = 0;
    if (!Measure()) return;
    _transCount = std::min(_itemCount, _transCountMax);
    // Reserved to the pool's size once, so scrolling does not have to grow these containers.
    _transIndexSet.reserve(static_cast<size_t>(_transCountMax));
    _showIndexSet.reserve(static_cast<size_t>(_transCountMax));
    entering_.reserve(static_cast<size_t>(_transCountMax));
    leaving_.reserve(static_cast<size_t>(_transCountMax));
    stale_.reserve(static_cast<size_t>(_transCountMax));
    _transDict.reserve(static_cast<size_t>(_transCountMax));
    for (int i = 0; i < _transCount; ++i) {
        CreateCell(i);
        engine::RectTransform* cell = CellOf(i);
        // False means the callback destroyed the scroller, so Init ends without attaching a
        // listener to it.
        if (cell && !Fill(cell, i)) return;
    }
    UpdateContentSize();
    engine::ScrollRect* scroller = _scroller.get();
    auto self = RefAs<GridScroller>();
    // The closure holds a Ref and tests it on each event, so an event that arrives after the
    // scroller is gone does nothing.
    listener_ = scroller->onValueChanged.AddListener([self](glm::vec2 v) {
        if (auto* s = self.get()) s->OnValueChanged(v);
    });
    listenedTo_ = _scroller;
    // Moves to the start of the list: 0 is the left end horizontally and 1 the top vertically. The
    // content's size must be set first, as the normalized position is relative to it.
    scroller->SetNormalizedPosition({0.0f, 1.0f});
}

// Sizes the content for all items, not just for those with cells, so the scroll range matches the
// full list. 20 items in 3 columns make 7 lines, and at a pitch of 50 a height of 350.
void GridScroller::UpdateContentSize() {
    engine::RectTransform* content = Content();
    if (!content || _ItemSize.x <= 0 || _ItemSize.y <= 0) return;
    if (_moveType == Movement::Vertical)
        content->SetSizeWithCurrentAnchors(engine::RectAxis::Vertical,
                                           _ItemSize.y * static_cast<float>(LinesOf(_itemCount)));
    else
        content->SetSizeWithCurrentAnchors(engine::RectAxis::Horizontal,
                                           _ItemSize.x * static_cast<float>(LinesOf(_itemCount)));
}

int GridScroller::FirstIndexAt(glm::vec2 p) const {
    // Gives the first index of a whole line: at y = 120 with a pitch of 50 and 3 columns it is 3 *
    // 2 = 6. Pulling past the start can give a negative index, which SwapTo leaves out of the
    // window.
    if (_moveType == Movement::Vertical) return _col * static_cast<int>(p.y / _ItemSize.y);
    // Content scrolled to the right moves toward negative x, hence the sign.
    return _row * static_cast<int>(-p.x / _ItemSize.x);
}

void GridScroller::OnValueChanged(glm::vec2 /*normalizedPosition*/) {
    if (!Guard("OnValueChanged")) return;
    // When the pool covers all items there is nothing to swap. The second test also keeps
    // FirstIndexAt from dividing by an unmeasured pitch.
    if (_itemCount == _transCount || _transCountMax == 0) return;
    engine::RectTransform* content = Content();
    if (!content) return;
    auto keep = shared_from_this();
    SwapTo(FirstIndexAt(content->anchoredPosition()));
}

// Hands the cell of one index to another, and returns true only when it did. The contents are
// still those of the old index, so the caller must fill the cell afterwards.
bool GridScroller::Move(int from, int to) {
    auto it = _transDict.find(from);
    if (it == _transDict.end()) {
        DebugInfo::Log("From: " + std::to_string(from) + " To: " + std::to_string(to), LogLevel::Normal);
        return false;
    }
    if (CellOf(to)) {
        // Re-keying onto it would lose that cell while it stays on screen.
        DebugInfo::Log("GridScroller: index " + std::to_string(to) + " already has a cell; the cell of " +
                           std::to_string(from) + " stays",
                       LogLevel::Normal);
        return false;
    }
    engine::RectTransform* cell = it->second.get();
    if (!cell || cell->gameObject()->IsDestroyed()) {
        // The entry outlived its cell, so it is dropped and cannot be picked for a move again.
        _transDict.erase(it);
        return false;
    }
    Place(cell, to);
    auto node = _transDict.extract(it);  // re-keyed without a new node
    node.key() = to;
    // An entry for `to` may remain with a dead cell. Insert would then refuse the node and the
    // moved cell would drop out of the map.
    _transDict.erase(to);
    _transDict.insert(std::move(node));
    // The old index no longer has a cell, and the refill under the new index brings current data.
    std::erase(stale_, from);
    ++moved_;
    return true;
}

// The window starting at startIndex becomes the held set: cells whose
// index left it (or that sit idle outside it) move to the indices that
// entered it and have no cell; an idle cell whose index comes back is
// taken as it is.
void GridScroller::SwapTo(int startIndex) {
    _showIndexSet.clear();
    for (int i = 0; i < _transCount; ++i) {
        const int idx = startIndex + i;
        // Clips the window to the list: start 15 with 18 cells and 20 items leaves 15 to 19.
        if (idx >= 0 && idx < _itemCount) _showIndexSet.push_back(idx);
    }
    // Indices do not repeat, so equal sizes with every index contained mean the same set.
    // Scrolling within one line ends here without touching a cell.
    if (_showIndexSet.size() == _transIndexSet.size() &&
        std::all_of(_showIndexSet.begin(), _showIndexSet.end(), [this](int i) { return Contains(_transIndexSet, i); }))
        return;
    entering_.clear();
    leaving_.clear();
    for (int idx : _showIndexSet)
        if (!CellOf(idx)) entering_.push_back(idx);
    for (int idx : _transIndexSet)
        if (!Contains(_showIndexSet, idx)) leaving_.push_back(idx);
    // Marks where the cells that just left the window end. They are reused first, in their held
    // order, before the idle ones added below.
    const size_t heldLeaving = leaving_.size();
    for (auto& [idx, cell] : _transDict)
        if (!Contains(_showIndexSet, idx) && !Contains(_transIndexSet, idx)) leaving_.push_back(idx);
    // The map's order is not fixed, so the idle indices are sorted to make the choice of cells
    // predictable.
    std::sort(leaving_.begin() + static_cast<std::ptrdiff_t>(heldLeaving), leaving_.end());

    auto keep = shared_from_this();
    // With more leaving than entering, the surplus cells stay idle at their old place and keep
    // their index for a later return. For a window of 18 going from start 0 to 3, cells 0, 1 and 2
    // become 18, 19 and 20.
    const size_t pairs = std::min(entering_.size(), leaving_.size());
    bool alive = true;
    for (size_t k = 0; k < pairs && alive; ++k)
        if (Move(leaving_[k], entering_[k])) alive = Fill(CellOf(entering_[k]), entering_[k]);
    // The callback destroyed the scroller, so the held set is left as it was.
    if (!alive) return;
    // An idle cell picked up again after the data changed is filled anew.
    for (int idx : _showIndexSet)
        if (Contains(stale_, idx) && CellOf(idx)) {
            // The mark goes before the refill, so each idle cell is filled once per data change.
            std::erase(stale_, idx);
            if (!Fill(CellOf(idx), idx)) return;
        }
    // Rebuilt from indices that really have a cell, so a failed move does not leave a held index
    // without one.
    _transIndexSet.clear();
    for (int idx : _showIndexSet)
        if (CellOf(idx)) _transIndexSet.push_back(idx);
}

void GridScroller::ScrollToItemByIndex(int index) {
    if (!Guard("ScrollToItemByIndex")) return;
    engine::ScrollRect* scroller = _scroller.get();
    engine::RectTransform* content = Content();
    if (!scroller || !content || _transCountMax == 0) return;
    // The list fits when its lines fit in the view's lines (the two spare
    // lines are not in view).
    const int viewLines = (_moveType == Movement::Vertical ? _row : _col) - 2;
    // Everything is in view already, so there is nowhere to scroll.
    if (LinesOf(_itemCount) <= viewLines) return;
    if (index < 0 || index >= _itemCount) {
        OutOfRange("ScrollToItemByIndex", index, _itemCount);
        return;
    }
    const int axis = _moveType == Movement::Vertical ? 1 : 0;
    const engine::Rect cr = content->rect();
    const float contentSize = axis == 1 ? cr.height : cr.width;
    const float viewSize = axis == 1 ? _scrollerRect.height : _scrollerRect.width;
    // The distance the content can travel, which is what a normalized position from 0 to 1 spans.
    const float range = std::max(contentSize - viewSize, 0.0f);
    const int line = _moveType == Movement::Vertical ? index / _col : index / _row;
    const float a = range > 0 ? static_cast<float>(line) * _ItemSize[axis] / range : 0.0f;
    // The vertical position is 1 at the top, so 0.25 from the top becomes 0.75. Clamping makes
    // lines near the end stop at the end of the list.
    const float target = axis == 1 ? std::clamp(1.0f - a, 0.0f, 1.0f) : std::clamp(a, 0.0f, 1.0f);
    const float current = axis == 1 ? scroller->verticalNormalizedPosition() : scroller->horizontalNormalizedPosition();
    // Differences of up to a hundredth of the range count as already there.
    if (std::fabs(current - target) <= 0.01f) return;
    // Near the end the window is set to the last full pool before the view moves: 100 items, 18
    // cells and index 90 give indices 82 to 99.
    if (index + _transCount >= _itemCount && _transCount >= 1) {
        auto keep = shared_from_this();
        SwapTo(_itemCount - _transCount);
        if (Dead()) return;
    }
    if (axis == 1) scroller->SetVerticalNormalizedPosition(target);
    else scroller->SetHorizontalNormalizedPosition(target);
}

// Finds the lowest and highest held index by a full scan, because cells moved by DeleteItem leave
// the held list unsorted. An empty list gives _itemCount and 0.
void GridScroller::ComputeShowRange() {
    _showStartIndex = _itemCount;
    _showEndIndex = 0;
    for (int idx : _transIndexSet) {
        _showStartIndex = std::min(_showStartIndex, idx);
        _showEndIndex = std::max(_showEndIndex, idx);
    }
}

// Idle cells outside the held set show data from before a change.
void GridScroller::MarkIdleCellsStale() {
    stale_.clear();
    // Called after a refresh, when the held cells are current and only the idle ones still show
    // old data. SwapTo refills a marked cell when its index returns.
    for (auto& [idx, cell] : _transDict)
        if (!Contains(_transIndexSet, idx)) stale_.push_back(idx);
}

void GridScroller::AddItem(int index) {
    if (!Guard("AddItem")) return;
    DebugInfo::Log("AddItem Index : " + std::to_string(index), LogLevel::Normal);
    // An index equal to the count is allowed and means appending.
    if (index < 0 || index > _itemCount) {
        OutOfRange("AddItem", index, _itemCount);
        return;
    }
    if (_transCountMax == 0) return;  // never measured
    const int oldCount = _itemCount;
    // Raised before any cell is touched, so the window and the new cell are worked out for the
    // longer list.
    _itemCount += 1;
    _transCount = std::min(_itemCount, _transCountMax);
    auto keep = shared_from_this();
    if (_itemCount <= _transCountMax) {
        // The pool still has room. The new cell takes the last index wherever the item was
        // inserted, and the refresh below gives each cell the data now at its index.
        CreateCell(oldCount);
    } else {
        ComputeShowRange();
        // The window may have grown (it was cut short at the end): cover it
        // again before refreshing, so no held index lacks a cell.
        if (engine::RectTransform* content = Content()) SwapTo(FirstIndexAt(content->anchoredPosition()));
        if (Dead()) return;
    }
    // All held cells are refilled because an insertion shifts the data of every index after it.
    RefreshCurrent();
    if (Dead()) return;
    MarkIdleCellsStale();
    UpdateContentSize();
}

void GridScroller::DeleteItem(int index) {
    if (!Guard("DeleteItem")) return;
    DebugInfo::Log("DeleteItem Index : " + std::to_string(index), LogLevel::Normal);
    if (index < 0 || index >= _itemCount) {
        OutOfRange("DeleteItem", index, _itemCount);
        return;
    }
    if (_transCountMax == 0) return;
    auto keep = shared_from_this();
    // With more items than cells the pool keeps its size, and a cell may only need to change its
    // index.
    if (_transCountMax < _itemCount) {
        ComputeShowRange();
        const int s = _showStartIndex, e = _showEndIndex;
        // Shifts the window back by one when it touches the end or the item lies before it. With
        // 20 items and 2 to 19 held, index 19 is about to vanish, so its cell moves to 1.
        if ((index < s || _itemCount == e + 1) && s >= 1) {
            if (!CellOf(e)) {
                DebugInfo::Log("ItemChangeToIndex, _tranDict not contain the key: " + std::to_string(e),
                               LogLevel::Normal);
            } else {
                // Steps back over indices that already have a cell, since Move refuses an occupied
                // target.
                int to = s - 1;
                while (to > 0 && CellOf(to)) --to;
                if (Move(e, to)) {
                    // The held list follows only after Move succeeded, so it keeps matching the
                    // map.
                    std::erase(_transIndexSet, e);
                    _transIndexSet.push_back(to);
                    if (!Fill(CellOf(to), to)) return;
                }
            }
        }
    } else {
        // Each item has its own cell here, so the one at the last index goes, whichever item was
        // deleted. Deleting item 3 of 10 removes cell 9, and cells 0 to 8 are refilled.
        const int last = _itemCount - 1;
        std::erase(_transIndexSet, last);
        auto it = _transDict.find(last);
        if (it != _transDict.end()) {
            if (engine::RectTransform* cell = it->second.get()) cell->gameObject()->world()->Destroy(cell->gameObject());
            // Erased at once, so CellOf no longer finds the cell during the refresh.
            _transDict.erase(it);
        }
        _transCount = _itemCount - 1;
    }
    RefreshCurrent();
    if (Dead()) return;
    // Lowered only after the refill, so callbacks running during it still meet the old count in
    // GetItemRectTransform.
    _itemCount -= 1;
    _transCount = std::min(_itemCount, _transCountMax);
    MarkIdleCellsStale();
    UpdateContentSize();
}

// Puts each held cell back at its index's position and fills it again. Without a callback it
// returns before placing anything.
void GridScroller::RefreshCurrent() {
    if (!Guard("RefreshCurrent") || !_onChange) return;
    auto keep = shared_from_this();
    for (size_t k = 0; k < _transIndexSet.size(); ++k) {
        const int idx = _transIndexSet[k];
        engine::RectTransform* cell = CellOf(idx);
        if (!cell) {
            DebugInfo::Log(std::to_string(idx) + " index isn't in _transDict!", LogLevel::Normal);
            continue;
        }
        Place(cell, idx);
        if (!Fill(cell, idx)) return;
    }
}

// Refills the held cells where they are, without placing them, for when the data changed but not
// the number of items.
void GridScroller::RefreshCurrentData() {
    if (!Guard("RefreshCurrentData") || !_onChange) return;
    auto keep = shared_from_this();
    for (size_t k = 0; k < _transIndexSet.size(); ++k) {
        const int idx = _transIndexSet[k];
        if (engine::RectTransform* cell = CellOf(idx))
            if (!Fill(cell, idx)) return;
    }
}

engine::RectTransform* GridScroller::GetItemRectTransform(int index) {
    if (index < 0 || index >= _itemCount) {
        OutOfRange("GetItemRectTransform", index, _itemCount);
        return nullptr;
    }
    // Null for a valid index that has no cell at the moment. An idle cell outside the window is
    // returned too. Nothing is changed, so there is no Guard and the fill callback may call this.
    return CellOf(index);
}
