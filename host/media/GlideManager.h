#pragma once
// Ready-made tweens for the scripts.
// Waits on the tween helpers; filled by their own subsystem.
#include "host/core/StageAllSceneSingleton.h"

class GlideManager : public VeltoEngine::StageAllSceneSingleton<GlideManager> {};
