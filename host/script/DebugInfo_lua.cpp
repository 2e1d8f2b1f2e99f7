/*
 * Registers the VeltoEngine.DebugInfo manager class and its shared lifecycle methods with Lua.
 */
#include "host/base/DebugInfo.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

void RegisterDebugInfoLua(lua_State* L) {
    auto cls = lua::glue::Manager<VeltoEngine::DebugInfo>(L, "VeltoEngine.DebugInfo");
    lua::glue::Lifecycle(cls);
}
