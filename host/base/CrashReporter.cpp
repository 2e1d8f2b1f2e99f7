/*
 * Keeps the latest user id and logs it at Normal level.
 */
#include "host/base/CrashReporter.h"

#include "host/base/DebugInfo.h"

void CrashReporter::SetUserId(const std::string& id) {
    userId_ = id;
    VeltoEngine::DebugInfo::Log("crash reporter: user id " + id, VeltoEngine::LogLevel::Normal);
}
