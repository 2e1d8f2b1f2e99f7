#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/script/SchedulerManager.h"

namespace {

// A script's function handed over as a host callback: its identity is the
// function itself, so the same function given to removeCshapTask finds it.
TimeTaskDelegate FromLua(const lua::StackArgs& arg) {
    if (arg.count < 1 || lua_isnoneornil(arg.L, arg.first)) return {};
    lua::Function fn = lua::Stack<lua::Function>::Get(arg.L, arg.first);
    return TimeTaskDelegate(lua_topointer(arg.L, arg.first), "lua", [fn] { fn(); });
}

}  // namespace

void RegisterSchedulerManagerLua(lua_State* L) {
    using SM = SchedulerManager;
    lua::glue::Manager<SM>(L, "SchedulerManager")
        .Method("addCshapTask",
                [](SM& s, float delay, bool repeat, lua::StackArgs fn) { s.addCshapTask(delay, repeat, FromLua(fn)); })
        .Method("addLuaTask", &SM::addLuaTask)
        .Method("removeCshapTask", [](SM& s, lua::StackArgs fn) { return s.removeCshapTask(FromLua(fn)); })
        .Method("removeLuaTask", &SM::removeLuaTask);
}
