#pragma once
// The scheduler and countdown timers.
// Waits on the scheduler; filled by its own subsystem.
#include "host/base/StageAllSceneSingleton.h"

class SchedulerManager : public VeltoEngine::StageAllSceneSingleton<SchedulerManager> {};
