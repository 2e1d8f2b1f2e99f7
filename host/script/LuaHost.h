#pragma once
// The Lua environment of the game scripts: one state for the whole run.
#include <string_view>
#include <vector>

#include "host/core/StageAllSceneSingleton.h"
#include "host/script/ScriptArg.h"

class LuaHost : public VeltoEngine::StageAllSceneSingleton<LuaHost> {
public:
    // Looks up the global function `name` and calls it with the values. A
    // missing function is logged and nothing else happens; so is a call
    // made while no state is open.
    static void CallByName(std::string_view name, const std::vector<ScriptArg>& args = {});
};
