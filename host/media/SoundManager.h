#pragma once
// Music and sound effects.
// Waits on the sound manager; filled by its own subsystem.
#include "host/core/StageAllSceneSingletonVisible.h"

class SoundManager : public VeltoEngine::StageAllSceneSingletonVisible<SoundManager> {};
