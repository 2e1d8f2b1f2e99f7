#pragma once
// The object-pool front.
// Waits on the object pools; filled by its own subsystem.
#include "host/core/StageAllSceneSingletonVisible.h"

class MemoryDataManager : public VeltoEngine::StageAllSceneSingletonVisible<MemoryDataManager> {};
