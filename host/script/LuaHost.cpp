#include "host/script/LuaHost.h"

#include <string>

#include "engine/core/Log.h"

void LuaHost::CallByName(std::string_view name, const std::vector<ScriptArg>&) {
    engine::LogInfo("Lua call " + std::string(name) + ": no Lua state");
}
