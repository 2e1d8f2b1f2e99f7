/*
 * Logs, as an error, which attribute failed to convert and why, for ConfigTool's typed readers.
 */
#include "host/platform/ConfigTool.h"

#include "host/base/DebugInfo.h"

namespace VeltoEngine {

void ConfigTool::Failed(std::string_view name, const std::string& message) {
    DebugInfo::Log("Attribute Failed NodeName:" + std::string(name) + " Message:" + message, LogLevel::Error);
}

}  // namespace VeltoEngine
