#pragma once
// The UI layout table and render layers.
// Waits on the UI layout table; filled by its own subsystem.
#include "host/core/StageAllSceneSingletonVisible.h"

class UIManager : public VeltoEngine::StageAllSceneSingletonVisible<UIManager> {};
