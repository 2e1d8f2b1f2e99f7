// Touch dispatch as scripts see it: the listener base and the dispatcher.
#include "engine/core/GameObject.h"
#include "host/input/TouchDispatcher.h"
#include "host/input/TouchListener.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

// Binds the gesture record first, then the listener base, then the dispatcher whose methods take
// listeners. The handlers are bound as pointers to virtual methods, so a script calling one on a
// C++ subclass reaches that subclass's override. pickedObject has a getter only, because the
// record holds a reference that must be resolved at each read. New gives a default-made record,
// which lets a script build a gesture and pass it to a handler itself.
void RegisterTouchDispatcherLua(lua_State* L) {
    // The gesture record as handlers take it.
    lua::Class<engine::Gesture>(L, "Gesture")
        .Field("touchCount", &engine::Gesture::touchCount)
        .Field("fingerIndex", &engine::Gesture::fingerIndex)
        .Field("position", &engine::Gesture::position)
        .Field("startPosition", &engine::Gesture::startPosition)
        .Field("deltaPosition", &engine::Gesture::deltaPosition)
        .Field("deltaPinch", &engine::Gesture::deltaPinch)
        .Field("twistAngle", &engine::Gesture::twistAngle)
        .Field("actionTime", &engine::Gesture::actionTime)
        .Field("deltaTime", &engine::Gesture::deltaTime)
        .Field("isOverGui", &engine::Gesture::isOverGui)
        .Property("pickedObject", [](engine::Gesture& g) { return g.pickedObject.get(); })
        .Static("New", [] { return engine::Gesture{}; });
    // The twelve handlers, each answering whether it consumed the report.
    lua::Class<TouchListener, engine::Component>(L, "TouchListener")
        .Method("On_TouchStart", &TouchListener::On_TouchStart)
        .Method("On_TouchDown", &TouchListener::On_TouchDown)
        .Method("On_TouchUp", &TouchListener::On_TouchUp)
        .Method("On_SimpleTap", &TouchListener::On_SimpleTap)
        .Method("On_LongTapStart", &TouchListener::On_LongTapStart)
        .Method("On_LongTapEnd", &TouchListener::On_LongTapEnd)
        .Method("On_SwipeStart", &TouchListener::On_SwipeStart)
        .Method("On_Swipe", &TouchListener::On_Swipe)
        .Method("On_SwipeEnd", &TouchListener::On_SwipeEnd)
        .Method("On_Twist", &TouchListener::On_Twist)
        .Method("On_Pinch", &TouchListener::On_Pinch)
        .Method("On_PinchEnd", &TouchListener::On_PinchEnd);
    // Scripts can register, remove, and read or write the last touch time. Dispatch and
    // SetGestures are not bound, so through this table a script can neither send a report down the
    // list nor change the recogniser.
    lua::glue::Manager<TouchDispatcher>(L, "TouchDispatcher")
        .Method("AddTouchListener", &TouchDispatcher::AddTouchListener)
        .Method("RemoveTouchListener", &TouchDispatcher::RemoveTouchListener)
        .Property("LastTouchEventTime", &TouchDispatcher::LastTouchEventTime, &TouchDispatcher::SetLastTouchEventTime);
}
