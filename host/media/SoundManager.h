#pragma once
// Music and sound effects.
// Waits on the sound manager; filled by its own subsystem.
#include "host/base/StageAllSceneSingletonVisible.h"

class SoundManager : public VeltoEngine::StageAllSceneSingletonVisible<SoundManager> {};
