// Managers whose subsystems publish no operations yet: scripts reach them
// by their Instance (and the "g_" globals) until their own glue replaces
// these lines.
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/ui/NoticeManager.h"

void RegisterPendingManagersLua(lua_State* L) {
    lua::glue::Manager<NoticeManager>(L, "NoticeManager");
}
