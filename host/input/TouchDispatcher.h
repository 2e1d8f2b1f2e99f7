#pragma once
// Hands gestures to the prioritised touch listeners.
// Waits on touch dispatch; filled by its own subsystem.
#include "host/core/StageAllSceneSingletonVisible.h"

class TouchDispatcher : public VeltoEngine::StageAllSceneSingletonVisible<TouchDispatcher> {};
