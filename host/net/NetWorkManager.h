#pragma once
// Game-server requests.
// Waits on the HTTP request service; filled by its own subsystem.
#include "host/core/StageAllSceneSingleton.h"

class NetWorkManager : public VeltoEngine::StageAllSceneSingleton<NetWorkManager> {};
