#pragma once
// Video playback.
// Waits on the video manager; filled by its own subsystem.
#include "host/base/StageAllSceneSingletonVisible.h"

class VideoManager : public VeltoEngine::StageAllSceneSingletonVisible<VideoManager> {};
