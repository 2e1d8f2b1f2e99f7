#include "host/base/DebugInfo.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "host/base/CrashReporter.h"

namespace VeltoEngine {

void DebugInfo::Log(std::string_view text, LogLevel level) {
    if (level == LogLevel::None || level < CurrentLogLevel) return;
    // Normal lines are plain progress; the engine log keeps its warning and
    // error levels for the levels of the same meaning.
    switch (level) {
        case LogLevel::Normal: engine::LogInfo(text); break;
        case LogLevel::Warining: engine::LogWarning(text); break;
        default: engine::LogError(text); break;
    }
}

void DebugInfo::RegisterCrashReporter(const std::string& userId) {
    auto* reporter = gameObject()->GetComponent<CrashReporter>();
    if (!reporter) {
        reporter = gameObject()->AddComponent<CrashReporter>();
        Log("crash reporter attached (desktop: reports stay in the log)", LogLevel::Normal);
    }
    if (!userId.empty()) reporter->SetUserId(userId);
}

}  // namespace VeltoEngine
