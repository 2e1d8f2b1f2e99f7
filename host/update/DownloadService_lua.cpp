#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/update/DownloadService.h"

// The update runs from the start-up; scripts see the singleton only.
void RegisterDownloadServiceLua(lua_State* L) {
    auto cls = lua::glue::Manager<DownloadService>(L, "DownloadService");
    lua::glue::Lifecycle(cls);
}
