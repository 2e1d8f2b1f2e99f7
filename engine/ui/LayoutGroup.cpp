/*
 * Measures children and places them in rows, columns or grids. The passes depend on each other:
 * the horizontal input pass collects children_ and stores width totals, the horizontal layout pass
 * sets widths, then the vertical input and layout passes reuse the same list. Rows and columns
 * share one algorithm that treats the stacking axis and the cross axis differently. Positions are
 * measured from the left or top edge and turned into anchored positions by PlaceWithScale.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// The layout passes use rectTransform() without a null check, so the object needs a RectTransform
// before they run.
void LayoutGroup::Awake() { gameObject()->ReplaceTransform<RectTransform>(); }

RectTransform* LayoutGroup::rectTransform() const {
    return gameObject() ? dynamic_cast<RectTransform*>(gameObject()->transform()) : nullptr;
}

void LayoutGroup::CollectChildren() {
    // Rebuilt on each horizontal input pass, so children activated, removed or reordered since
    // then are picked up.
    children_.clear();
    for (auto* ch : gameObject()->children()) {
        if (!ch->activeInHierarchy()) continue;
        auto* rt = dynamic_cast<RectTransform*>(ch->transform());
        if (rt && !LayoutUtility::IgnoresLayout(rt)) children_.push_back(rt);
    }
}

void LayoutGroup::CalculateLayoutInputHorizontal() { CollectChildren(); }

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    totalMin_[axis] = totalMin;
    totalPreferred_[axis] = totalPreferred;
    totalFlexible_[axis] = totalFlexible;
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    // Reads the anchor as a 3 by 3 table in row order, so the numbering of TextAnchor matters.
    // Value 5 gives 5 % 3 * 0.5 = 1 across and 5 / 3 * 0.5 = 0.5 down.
    const int a = static_cast<int>(childAlignment);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    // The argument excludes padding, which is added here. With width 200, padding 10 on both
    // sides, content 100 and alignment 0.5, required is 120 and the start is 10 + 80 * 0.5 = 50.
    // Content that is too large makes the spare space negative and, unless alignment is 0, moves
    // the start back past the padding.
    const float required = requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    const float available = rectTransform()->rect().size()[axis];
    return static_cast<float>(axis == 0 ? padding.left : padding.top) + (available - required) * GetAlignmentOnAxis(axis);
}

namespace {
void PlaceWithScale(RectTransform* child, int axis, float pos, float size, float scale, bool setSize) {
    if (!child) return;
    glm::vec2 amin = child->anchorMin(), amax = child->anchorMax();
    // Both anchors meet on the start edge (left is 0, top is 1), so sizeDelta is the child's size
    // on this axis. The other axis keeps its anchors.
    amin[axis] = amax[axis] = axis == 0 ? 0.0f : 1.0f;
    child->SetAnchors(amin, amax);
    if (setSize) {
        glm::vec2 sd = child->sizeDelta();
        sd[axis] = size;
        child->SetSizeDelta(sd);
    } else {
        // The passed size is ignored here; the child's own size is needed for the pivot below.
        size = child->sizeDelta()[axis];
    }
    glm::vec2 ap = child->anchoredPosition();
    const float pivot = child->pivot()[axis];
    // Turns an edge position into a pivot position. Across, pos 10, size 100 and pivot 0.5 give
    // 60, or 110 at scale 2. Vertical positions grow upwards, so going down is negative: pos 20,
    // size 40 and pivot 0.5 give -40.
    ap[axis] = axis == 0 ? pos + size * pivot * scale : -pos - size * (1.0f - pivot) * scale;
    child->SetAnchoredPosition(ap);
}
}  // namespace

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
    PlaceWithScale(child, axis, pos, size, 1.0f, true);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos) {
    PlaceWithScale(child, axis, pos, 0.0f, 1.0f, false);
}

// --- rows and columns ---

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool control, bool expand,
                                                    float& min, float& preferred, float& flexible) const {
    if (!control) {
        // A child that is not controlled keeps its size, so its minimum and preferred size are
        // both that size.
        min = child->sizeDelta()[axis];
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Gives children without a flexible size one share, so they divide spare space equally.
    if (expand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float totalMin = pad, totalPreferred = pad, totalFlexible = 0;
    // True when the axis crosses the stacking direction: the width of a column or the height of a
    // row.
    const bool alongOther = isVertical ^ (axis == 1);
    for (auto* child : children_) {
        float mn, pref, flex;
        GetChildSizes(child, axis, control, expand, mn, pref, flex);
        if (useScale) {
            const float s = child->localScale[axis];
            mn *= s;
            pref *= s;
            flex *= s;
        }
        if (alongOther) {
            // Across the stack the largest child decides. Padding is added per child because the
            // total already starts at pad.
            totalMin = std::max(mn + pad, totalMin);
            totalPreferred = std::max(pref + pad, totalPreferred);
            totalFlexible = std::max(flex, totalFlexible);
        } else {
            totalMin += mn + spacing;
            totalPreferred += pref + spacing;
            totalFlexible += flex;
        }
    }
    if (!alongOther && !children_.empty()) {
        // The loop adds spacing after each child, one too many. Three children of 50 with spacing
        // 10 add up to 180, less 10 is 170, plus padding.
        totalMin -= spacing;
        totalPreferred -= spacing;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    const float size = rectTransform()->rect().size()[axis];
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const float align = GetAlignmentOnAxis(axis);
    const bool alongOther = isVertical ^ (axis == 1);
    const float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    std::vector<RectTransform*> order = children_;
    // Reverses a copy, so children_ keeps its order for later passes.
    if (reverseArrangement) std::reverse(order.begin(), order.end());
    if (alongOther) {
        const float inner = size - pad;
        for (auto* child : order) {
            float mn, pref, flex;
            GetChildSizes(child, axis, control, expand, mn, pref, flex);
            const float scale = useScale ? child->localScale[axis] : 1.0f;
            // With size 200 and padding 20, inner is 180. A child with minimum 50 and preferred
            // 100 gets 100, or the full 180 if it is flexible. The inner max keeps the upper bound
            // from falling below the lower one, which std::clamp requires.
            const float required = std::clamp(inner, mn, std::max(mn, flex > 0 ? size : pref));
            const float start = GetStartOffset(axis, required * scale);
            if (control) {
                PlaceWithScale(child, axis, start, required, scale, true);
            } else {
                // The cell can be larger than a child that keeps its size, so the child is aligned
                // inside it.
                const float offsetInCell = (required - child->sizeDelta()[axis]) * align;
                PlaceWithScale(child, axis, start + offsetInCell, 0, scale, false);
            }
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
    float flexMultiplier = 0;
    // Space beyond the preferred total. Without flexible children it moves the whole block by the
    // alignment; otherwise it is shared out, so a surplus of 90 over a flexible total of 3 gives
    // 30 per unit. The call subtracts pad because GetStartOffset adds padding itself.
    const float surplus = size - totalPreferred_[axis];
    if (surplus > 0) {
        if (totalFlexible_[axis] == 0)
            pos = GetStartOffset(axis, totalPreferred_[axis] - pad);
        else if (totalFlexible_[axis] > 0)
            flexMultiplier = surplus / totalFlexible_[axis];
    }
    // How far children grow from minimum to preferred size. With totals of 100 and 200 and a size
    // of 150 it is 0.5, so a child with minimum 20 and preferred 60 gets 40. Equal totals skip the
    // division, which would be by zero.
    float minMaxLerp = 0;
    if (totalMin_[axis] != totalPreferred_[axis])
        minMaxLerp = std::clamp((size - totalMin_[axis]) / (totalPreferred_[axis] - totalMin_[axis]), 0.0f, 1.0f);
    for (auto* child : order) {
        float mn, pref, flex;
        GetChildSizes(child, axis, control, expand, mn, pref, flex);
        const float scale = useScale ? child->localScale[axis] : 1.0f;
        float childSize = mn + (pref - mn) * minMaxLerp + flex * flexMultiplier;
        if (control) {
            PlaceWithScale(child, axis, pos, childSize, scale, true);
        } else {
            const float offsetInCell = (childSize - child->sizeDelta()[axis]) * align;
            PlaceWithScale(child, axis, pos + offsetInCell, 0, scale, false);
        }
        // childSize is unscaled, so the step to the next child applies the scale, as the totals
        // did.
        pos += childSize * scale + spacing;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    // Must come first: it fills the child list that CalcAlongAxis measures.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }

// --- grid ---

namespace {
// Rounds up: 7 items at 3 per line need 3 lines. A per of 0 or less gives one line per item.
int CeilCount(int n, int per) { return per > 0 ? (n + per - 1) / per : n; }
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int n = static_cast<int>(children_.size());
    // A constraint below 1 counts as 1, which keeps later divisions valid.
    const int count = std::max(1, constraintCount);
    int minColumns, preferredColumns;
    if (constraint == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = count;
    } else if (constraint == Constraint::FixedRowCount) {
        minColumns = preferredColumns = CeilCount(n, count);
    } else {
        // A flexible grid can shrink to one column but prefers a nearly square shape: 10 children
        // give ceil(3.16) = 4 columns.
        minColumns = 1;
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    }
    const float pad = static_cast<float>(padding.horizontal());
    // The last column has no gap after it. Three cells of 100 with spacing 10 need 110 * 3 - 10 =
    // 320 plus padding. The flexible size of -1 means no opinion.
    SetLayoutInputForAxis(pad + (cellSize.x + spacing.x) * minColumns - spacing.x,
                          pad + (cellSize.x + spacing.x) * preferredColumns - spacing.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int n = static_cast<int>(children_.size());
    const int count = std::max(1, constraintCount);
    int minRows;
    if (constraint == Constraint::FixedColumnCount) {
        minRows = CeilCount(n, count);
    } else if (constraint == Constraint::FixedRowCount) {
        minRows = count;
    } else {
        // The row count depends on the final width, so the horizontal layout pass must already
        // have run.
        const float width = rectTransform()->rect().width;
        const float pitch = cellSize.x + spacing.x;
        // Adding one spacing makes up for the missing gap after the last column: 320 wide without
        // padding gives (320 + 10) / 110 = 3. The 0.001 keeps rounding errors from losing a column
        // that just fits.
        const int perRow = pitch > 0 ? std::max(1, static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) / pitch))) : std::max(1, n);
        minRows = CeilCount(n, perRow);
    }
    const float space = static_cast<float>(padding.vertical()) + (cellSize.y + spacing.y) * minRows - spacing.y;
    SetLayoutInputForAxis(space, space, -1, 1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const int n = static_cast<int>(children_.size());
    if (axis == 0) {
        // Sizes only; positions need both axes and come with the vertical pass.
        for (auto* c : children_) {
            c->SetAnchors({0, 1}, {0, 1});
            c->SetSizeDelta(cellSize);
        }
        return;
    }
    // With no children the clamps below would have an upper bound of 0 under a lower bound of 1.
    if (n == 0) return;
    const glm::vec2 size = rectTransform()->rect().size();
    const int count = std::max(1, constraintCount);
    int cellsX = 1, cellsY = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cellsX = count;
        if (n > cellsX) cellsY = CeilCount(n, cellsX);
    } else if (constraint == Constraint::FixedRowCount) {
        cellsY = count;
        if (n > cellsY) cellsX = CeilCount(n, cellsY);
    } else {
        const float px = cellSize.x + spacing.x, py = cellSize.y + spacing.y;
        cellsX = px <= 0 ? INT_MAX : std::max(1, static_cast<int>(std::floor((size.x - padding.horizontal() + spacing.x + 0.001f) / px)));
        cellsY = py <= 0 ? INT_MAX : std::max(1, static_cast<int>(std::floor((size.y - padding.vertical() + spacing.y + 0.001f) / py)));
    }
    // Splits the corner number into a right bit and a lower bit: LowerRight is 3, giving 1 and 1.
    const int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
    int perMain, actualX, actualY;
    if (startAxis == Axis::Horizontal) {
        perMain = cellsX;
        // Counts the cells in use, so alignment works on the occupied block. Two children in a
        // grid of three fixed columns give actualX = 2.
        actualX = std::clamp(cellsX, 1, n);
        actualY = std::clamp(cellsY, 1, CeilCount(n, perMain));
    } else {
        perMain = cellsY;
        actualY = std::clamp(cellsY, 1, n);
        actualX = std::clamp(cellsX, 1, CeilCount(n, perMain));
    }
    const glm::vec2 required{actualX * cellSize.x + (actualX - 1) * spacing.x, actualY * cellSize.y + (actualY - 1) * spacing.y};
    const glm::vec2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    for (int i = 0; i < n; ++i) {
        // Fills one line along startAxis before starting the next. With three per line, child 4
        // lands at x = 1, y = 1 when filling rows.
        int x = startAxis == Axis::Horizontal ? i % perMain : i / perMain;
        int y = startAxis == Axis::Horizontal ? i / perMain : i % perMain;
        // Mirrors the index for a right or lower start: in three columns, column 0 becomes 2.
        if (cornerX == 1) x = actualX - 1 - x;
        if (cornerY == 1) y = actualY - 1 - y;
        // The horizontal position is also set in the vertical pass, because the flexible cell
        // counts need both dimensions.
        SetChildAlongAxis(children_[static_cast<size_t>(i)], 0, start.x + (cellSize.x + spacing.x) * x, cellSize.x);
        SetChildAlongAxis(children_[static_cast<size_t>(i)], 1, start.y + (cellSize.y + spacing.y) * y, cellSize.y);
    }
}

}  // namespace engine
