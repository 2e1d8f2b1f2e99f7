#pragma once
// Raises an event when a drag ends with its scroll view at the far end
// (right for a horizontal view, bottom for a vertical one), so a panel can
// load more entries.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UIEvent.h"

namespace engine {
class ScrollRect;
class Scrollbar;
}  // namespace engine

class UIScrollRectControl : public engine::Component, public engine::IEndDragHandler {
public:
    engine::Ref<engine::Scrollbar> mBar;
    engine::Ref<engine::ScrollRect> mScrollRect;
    engine::UIEvent<> _dragEndCallBack;
    float mValue = 0.0f;

    engine::UIEvent<>& OnDragEndCallBack() { return _dragEndCallBack; }

    void Start() override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
};
