#include "host/resources/MemoryDataManager.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

// The pools are reached by host code; scripts see the singleton only.
void RegisterMemoryDataManagerLua(lua_State* L) {
    auto cls = lua::glue::Manager<MemoryDataManager>(L, "MemoryDataManager");
    lua::glue::Lifecycle(cls);
}
