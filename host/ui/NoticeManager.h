#pragma once
// On-screen notices.
// Waits on the notices; filled by their own subsystem.
#include "host/base/StageAllSceneSingleton.h"

class NoticeManager : public VeltoEngine::StageAllSceneSingleton<NoticeManager> {};
