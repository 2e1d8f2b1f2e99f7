#include "host/platform/DebugInfo.h"

#include "engine/core/Log.h"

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
    Log("crash reporter: waits on the crash-reporting set-up", LogLevel::Normal);
}

}  // namespace VeltoEngine
