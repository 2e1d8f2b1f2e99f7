// Touch dispatch as scripts see it: the listener base and the dispatcher.
#include "host/input/TouchDispatcher.h"
#include "host/input/TouchListener.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

void RegisterTouchDispatcherLua(lua_State* L) {
    if (!lua::detail::FindClass(L, typeid(TouchListener)))
        lua::Class<TouchListener, engine::Component>(L, "TouchListener");
    lua::glue::Manager<TouchDispatcher>(L, "TouchDispatcher")
        .Method("AddTouchListener", &TouchDispatcher::AddTouchListener)
        .Method("RemoveTouchListener", &TouchDispatcher::RemoveTouchListener)
        .Property("LastTouchEventTime", &TouchDispatcher::LastTouchEventTime, &TouchDispatcher::SetLastTouchEventTime);
}
