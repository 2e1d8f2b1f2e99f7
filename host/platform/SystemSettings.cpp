#include "host/platform/SystemSettings.h"

#include "host/platform/DebugInfo.h"

void SystemSettings::Load() {
    VeltoEngine::DebugInfo::Log("settings: waits on the settings files", VeltoEngine::LogLevel::Normal);
}
