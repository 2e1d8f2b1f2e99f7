#pragma once
// The Lua environment of the game scripts.
// Waits on the Lua host; filled by its own subsystem.
#include "host/core/StageAllSceneSingleton.h"

class LuaHost : public VeltoEngine::StageAllSceneSingleton<LuaHost> {};
