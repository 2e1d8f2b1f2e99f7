/*
 * Forwards UI events to replaceable delegates. The entry points pass through Call, which skips an
 * empty delegate and logs a standard exception; selection events reach it by way of CallBase,
 * which supplies pointer data.
 */
#include "host/ui/UIEventListener.h"

#include <exception>

#include "engine/core/GameObject.h"
#include "host/base/DebugInfo.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

UIEventListener* UIEventListener::Get(engine::GameObject* go) {
    return go ? go->GetOrAddComponent<UIEventListener>() : nullptr;
}

bool UIEventListener::HandlesEvent(const std::type_info& h) const {
    // The four drag interfaces are answered alike, so one element takes or declines the gesture as
    // a whole.
    if (h == typeid(engine::IInitializePotentialDragHandler) || h == typeid(engine::IBeginDragHandler) ||
        h == typeid(engine::IDragHandler) || h == typeid(engine::IEndDragHandler))
        return HandlesDrags();
    // Other events are accepted even when their delegate is empty.
    return true;
}

// A handler that throws must not end the frame: logged with the element's path.
void UIEventListener::Call(const VoidDelegate& d, engine::PointerEventData& e) {
    if (!d) return;
    try {
        d(e);
    } catch (const std::exception& ex) {
        DebugInfo::Log("UIEventListener on " + (gameObject() ? gameObject()->Path() : std::string("?")) + ": " +
                         ex.what(), LogLevel::Error);
    }
}

void UIEventListener::CallBase(const VoidDelegate& d, engine::BaseEventData& e) {
    if (!d) return;
    if (auto* p = dynamic_cast<engine::PointerEventData*>(&e)) return Call(d, *p);
    engine::PointerEventData data(e.eventSystem);
    Call(d, data);
}

void UIEventListener::OnPanelRecycled() {
    // A handler added to the class must be listed here too, or a script's function would survive
    // the recycling.
    for (VoidDelegate* d : {&onClick, &onDown, &onEnter, &onExit, &onUp, &onSelect, &onUpdateSelect, &onBeginDrag,
                            &onDrag, &onEndDrag})
        if (d->origin()) *d = {};
}
