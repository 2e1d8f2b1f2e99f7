#pragma once
// The store of user settings.
// Waits on the settings files; filled by its own subsystem.
#include "host/core/Singleton.h"

class SystemSettings : public VeltoEngine::Singleton<SystemSettings> {
public:
    void Load();
};
