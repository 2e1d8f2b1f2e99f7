#pragma once
// The resumable downloader registry.
// Waits on the downloader; filled by its own subsystem.
#include "host/core/StageAllSceneSingleton.h"

class DownManager : public VeltoEngine::StageAllSceneSingleton<DownManager> {};
