#pragma once
// The common configuration file (the sound list).
// Waits on the settings files; filled by its own subsystem.
#include "host/core/StageAllSceneSingleton.h"

class CommonConfig : public VeltoEngine::StageAllSceneSingleton<CommonConfig> {
public:
    void Load();
};
