#pragma once
// The pointer-event component scripts put on any element to hear its
// clicks and drags: ten replaceable handlers, each called with the event
// data by the entry point of the same event. A listener with none of the
// three drag handlers declines drags, so they reach the nearest ancestor
// that takes them (a cell with only onClick leaves its list scrollable).
#include "engine/ui/Delegate.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UIBehaviour.h"
#include "host/resources/IRecycle.h"

using VoidDelegate = engine::Delegate<engine::PointerEventData&>;

class UIEventListener : public engine::UIBehaviour,
                        public engine::IPointerClickHandler,
                        public engine::IPointerDownHandler,
                        public engine::IPointerEnterHandler,
                        public engine::IPointerExitHandler,
                        public engine::IPointerUpHandler,
                        public engine::ISelectHandler,
                        public engine::IUpdateSelectedHandler,
                        public engine::IInitializePotentialDragHandler,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler,
                        public engine::IEventHandlerFilter,
                        public IPanelRecycled {
public:
    std::string_view typeName() const override { return "UIEventListener"; }

    VoidDelegate onClick, onDown, onEnter, onExit, onUp, onSelect, onUpdateSelect, onBeginDrag, onDrag, onEndDrag;

    // The element's listener, added when it has none; none for no element.
    static UIEventListener* Get(engine::GameObject* go);

    void OnPointerClick(engine::PointerEventData& e) override { Call(onClick, e); }
    void OnPointerDown(engine::PointerEventData& e) override { Call(onDown, e); }
    void OnPointerEnter(engine::PointerEventData& e) override { Call(onEnter, e); }
    void OnPointerExit(engine::PointerEventData& e) override { Call(onExit, e); }
    void OnPointerUp(engine::PointerEventData& e) override { Call(onUp, e); }
    // Selection events carry no pointer; the handlers get the pointer data
    // when the event is one, else an empty record.
    void OnSelect(engine::BaseEventData& e) override { CallBase(onSelect, e); }
    void OnUpdateSelected(engine::BaseEventData& e) override { CallBase(onUpdateSelect, e); }
    void OnInitializePotentialDrag(engine::PointerEventData&) override {}
    void OnBeginDrag(engine::PointerEventData& e) override { Call(onBeginDrag, e); }
    void OnDrag(engine::PointerEventData& e) override { Call(onDrag, e); }
    void OnEndDrag(engine::PointerEventData& e) override { Call(onEndDrag, e); }

    // A pooled panel's return drops the handlers a script set (those carry
    // the function they were made from); the host's stay.
    void OnPanelRecycled() override;

    bool HandlesDrags() const { return onBeginDrag || onDrag || onEndDrag; }
    bool HandlesEvent(const std::type_info& handler) const override;

private:
    void Call(const VoidDelegate& d, engine::PointerEventData& e);
    void CallBase(const VoidDelegate& d, engine::BaseEventData& e);
};
