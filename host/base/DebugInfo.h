#pragma once
// The leveled log of the host and the crash-reporter registration.
#include <cstdint>
#include <string>
#include <string_view>

#include "host/base/StageAllSceneSingletonVisible.h"

namespace VeltoEngine {

enum class LogLevel : int32_t { None = 0, Normal = 1, Warining = 2, Error = 3 };

class DebugInfo : public StageAllSceneSingletonVisible<DebugInfo> {
public:
    inline static LogLevel CurrentLogLevel = LogLevel::Normal;

    // Drops text below CurrentLogLevel; None is never written.
    static void Log(std::string_view text, LogLevel level);
    static void SetLogLevel(LogLevel level) { CurrentLogLevel = level; }

    // Adds the crash reporter to this object when it has none, and hands it
    // the user id when that is not empty (the boot passes
    // ConstTable::DefaultUserName; the base sees no constant table).
    void RegisterCrashReporter(const std::string& userId);
};

}  // namespace VeltoEngine
