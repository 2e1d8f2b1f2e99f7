/*
 * Splits layout into a shared base and the concrete arrangements. Input passes store totals in the
 * base, whose getters report them through ILayoutElement to an outer group or fitter; layout
 * passes, called through ILayoutController, then place the collected children. Because a group is
 * both element and controller, groups can be nested. The horizontal input pass has to run first,
 * since it collects the children.
 */
#pragma once
// Layout groups place their active children (those not ignoring layout)
// inside their rectangle, after padding: in a row, in a column or in a
// grid. They also report the size their children need, so a content size
// fitter or an outer group can size them.
#include <glm/vec2.hpp>

#include <vector>

#include "engine/render/TextGenerator.h"
#include "engine/ui/LayoutElement.h"

namespace engine {

// Totals add the sum of both edges, while placement starts from left or top alone.
struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutController {
public:
    RectOffset padding;
    // Used as a number in GetAlignmentOnAxis, split into column and row.
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    void Awake() override;

    void CalculateLayoutInputHorizontal() override;
    // These getters return what the last input pass stored: 0 before the first one, and unchanged
    // by later edits until the next.
    float minWidth() const override { return totalMin_[0]; }
    float preferredWidth() const override { return totalPreferred_[0]; }
    float flexibleWidth() const override { return totalFlexible_[0]; }
    float minHeight() const override { return totalMin_[1]; }
    float preferredHeight() const override { return totalPreferred_[1]; }
    float flexibleHeight() const override { return totalFlexible_[1]; }

    RectTransform* rectTransform() const;
    const std::vector<RectTransform*>& rectChildren() const { return children_; }

protected:
    void CollectChildren();
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    // Offset from the start edge (left or top) for content of this size.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float GetAlignmentOnAxis(int axis) const;
    // Places a child from the parent's left (axis 0) or top (axis 1) edge.
    static void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size);
    // Moves the child but keeps its own size.
    static void SetChildAlongAxis(RectTransform* child, int axis, float pos);

    // Does not own the children, and reflects the hierarchy as of the last horizontal input pass.
    std::vector<RectTransform*> children_;
    // Component 0 is horizontal and 1 is vertical, matching the axis arguments.
    glm::vec2 totalMin_{0}, totalPreferred_{0}, totalFlexible_{0};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    // Goes between neighbours, not before the first or after the last.
    float spacing = 0;
    // Raises a child's flexible size to at least 1, so it takes part in sharing spare space.
    bool childForceExpandWidth = true, childForceExpandHeight = true;
    // When off, children keep their sizeDelta on that axis and are just positioned.
    bool childControlWidth = true, childControlHeight = true;
    // When on, a child's localScale counts towards the space it takes up.
    bool childScaleWidth = false, childScaleHeight = false;
    // Changes the placement order; the totals stay the same.
    bool reverseArrangement = false;

protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void GetChildSizes(RectTransform* child, int axis, bool control, bool expand, float& min, float& preferred,
                       float& flexible) const;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    std::string_view typeName() const override { return "HorizontalLayoutGroup"; }
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    std::string_view typeName() const override { return "VerticalLayoutGroup"; }
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    // The number is the axis being laid out, the flag the stacking direction, so this is the cross
    // axis of a column.
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

class GridLayoutGroup : public LayoutGroup {
public:
    std::string_view typeName() const override { return "GridLayoutGroup"; }
    // The order matters: placement takes the value % 2 as right and / 2 as lower.
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Corner startCorner = Corner::UpperLeft;
    // The direction filled first, before moving on to the next row or column.
    Axis startAxis = Axis::Horizontal;
    glm::vec2 cellSize{100, 100};
    glm::vec2 spacing{0, 0};
    Constraint constraint = Constraint::Flexible;
    // Columns or rows, depending on constraint; unused when Flexible, and values below 1 count as
    // 1.
    int constraintCount = 2;

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }

private:
    void SetCellsAlongAxis(int axis);
};

}  // namespace engine
