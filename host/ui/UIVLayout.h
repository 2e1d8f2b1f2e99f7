#pragma once
// Stacks its children top to bottom with margins and spacing, aligned by
// each child's pivot, names every child by its position, and sizes itself
// to fit. Lays out on request (UpdateLayout) or every frame while a
// request is pending (IsUpdateLayout).
#include <cstdint>

#include "engine/core/Component.h"

class UIVLayout : public engine::Component {
public:
    int _reqUpdateCount = 0;
    float TopMargin = 0, BottomMargin = 0, LeftMargin = 0, RightMargin = 0, Spacing = 0;

    void SetIsUpdateLayout(bool on);
    void UpdateLayout();
    void DestoryItem(uint32_t id);

    void Update() override;

private:
    void Layout();
};
