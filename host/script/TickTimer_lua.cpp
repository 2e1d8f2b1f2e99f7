/*
 * Exposes TimeCallBack and TickTimer to Lua. Writing EndTime goes through SetEndTime, which
 * rereads the clock and redraws, while writing UpNeedTime only stores the number; a script that
 * sets UpNeedTime first gets the right bar on that first redraw.
 */
#include "engine/ui/Text.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/script/TickTimer.h"
#include "engine/ui/Image.h"
#include "host/ui/ProgressBar.h"

void RegisterTickTimerLua(lua_State* L) {
    lua::Class<TimeCallBack>(L, "TimeCallBack")
        .Method("AddListener",
                [](TimeCallBack& e, lua::Function fn) {
                    // Nil has to be caught here: wrapped in the lambda below it would make a
                    // non-empty std::function, which the empty check in TimeCallBack::AddListener
                    // would let through.
                    if (fn.IsNil()) {
                        e.RemoveAllListeners();
                        return;
                    }
                    e.AddListener([fn] { fn(); }, std::make_shared<lua::Function>(fn));
                })
        .Method("RemoveAllListeners", &TimeCallBack::RemoveAllListeners)
        .Method("Invoke", &TimeCallBack::Invoke);
    // onTimeCallBack reads as the event; writing a function makes it the
    // one listener (nil clears it).
    lua::Class<TickTimer, engine::Component>(L, "TickTimer")
        .Property("EndTime", [](TickTimer& t) { return t.m_endTime; }, &TickTimer::SetEndTime)
        .Property("UpNeedTime", [](TickTimer& t) { return t.m_upNeedTime; }, &TickTimer::SetUpNeedTime)
        .Field("TickTime", &TickTimer::TickTime)
        .Field("m_progress", &TickTimer::m_progress)
        .Field("m_timer", &TickTimer::m_timer)
        .Property(
            "onTimeCallBack", [](TickTimer& t) { return lua::glue::EventOf(t, t.m_onTimeCallBack); },
            [](TickTimer& t, lua::Function fn) {
                // Nil is split off for the same reason as in AddListener above.
                if (fn.IsNil()) t.m_onTimeCallBack.RemoveAllListeners();
                else t.m_onTimeCallBack.AddListener([fn] { fn(); }, std::make_shared<lua::Function>(fn));
            });
}
