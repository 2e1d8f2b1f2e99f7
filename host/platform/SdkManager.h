#pragma once
// The scripts' door to the platform services. Its scene object is named
// "SdkManager", the name the platform side sends its answers to.
// Waits on the SDK bridge; filled by its own subsystem beyond the channel name.
#include <string>

#include "host/core/StageAllSceneSingleton.h"

class SdkManager : public VeltoEngine::StageAllSceneSingleton<SdkManager> {
public:
    std::string getPlatform();
};
