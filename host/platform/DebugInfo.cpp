#include "host/platform/DebugInfo.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "host/core/ConstTable.h"
#include "host/platform/CrashReporter.h"

namespace VeltoEngine {

void DebugInfo::Log(const std::string& text, LogLevel level) {
    if (level == LogLevel::None || level < CurrentLogLevel) return;
    // Normal lines are plain progress; the engine log keeps its warning and
    // error levels for the levels of the same meaning.
    switch (level) {
        case LogLevel::Normal: engine::LogInfo(text); break;
        case LogLevel::Warining: engine::LogWarning(text); break;
        default: engine::LogError(text); break;
    }
}

void DebugInfo::RegisterCrashReporter() {
    auto* reporter = gameObject()->GetComponent<CrashReporter>();
    if (!reporter) {
        reporter = gameObject()->AddComponent<CrashReporter>();
        Log("crash reporter attached (desktop: reports stay in the log)", LogLevel::Normal);
    }
    if (!ConstTable::DefaultUserName.empty()) reporter->SetUserId(ConstTable::DefaultUserName);
}

}  // namespace VeltoEngine
