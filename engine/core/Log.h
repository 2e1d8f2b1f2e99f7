#pragma once
// The engine's logging sink. The host's leveled log writes here; the sink
// decides where lines go (stderr by default, a capture in tests).
#include <functional>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Writes one line through the current sink. Safe from any thread.
void Log(LogLevel level, std::string_view text);
inline void LogInfo(std::string_view t) { Log(LogLevel::Info, t); }
inline void LogWarning(std::string_view t) { Log(LogLevel::Warning, t); }
inline void LogError(std::string_view t) { Log(LogLevel::Error, t); }

// Replaces the sink; returns the previous one. An empty sink restores stderr.
LogSink SetLogSink(LogSink sink);

const char* LogLevelName(LogLevel level);

// Listeners hear every line after the sink wrote it, outside the log's lock
// (a listener may log; it hears its own lines too). Safe from any thread.
int AddLogListener(LogSink listener);
void RemoveLogListener(int id);

// Installs a sink for its lifetime and restores the old one after; keeps
// every line it saw (tests use it to assert on log output).
class ScopedLogCapture {
public:
    explicit ScopedLogCapture(bool forward = false);
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    struct Line { LogLevel level; std::string text; };
    std::vector<Line> Lines() const;
    bool Contains(std::string_view needle) const;
    bool Contains(LogLevel level, std::string_view needle) const;
    void Clear();

private:
    struct State;
    std::shared_ptr<State> state_;
    LogSink previous_;
};

}  // namespace engine
