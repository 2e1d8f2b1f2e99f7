#include "host/platform/CommonConfig.h"

#include "host/platform/DebugInfo.h"

void CommonConfig::Load() {
    VeltoEngine::DebugInfo::Log("common configuration: waits on the settings files", VeltoEngine::LogLevel::Normal);
}
