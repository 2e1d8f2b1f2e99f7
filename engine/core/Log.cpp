/*
 * Sends each log line first to a single replaceable sink, then to a list of listeners. The sink
 * and the listener list have separate mutexes: the sink runs under its lock, so lines from several
 * threads don't interleave there, while listeners run with neither held. ScopedLogCapture is built
 * on SetLogSink, swapping in a recording sink and putting the previous one back.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {
// Function-local statics are built on first use, so logging works even during static
// initialisation of other files.
std::mutex& SinkMutex() { static std::mutex m; return m; }
LogSink& CurrentSink() { static LogSink s; return s; }

void StderrSink(LogLevel level, std::string_view text) {
    // A string_view need not end in a null character, so the length is passed explicitly.
    std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
}

struct LogListeners {
    std::mutex mutex;
    // Shared pointers keep a listener alive while Log calls it from a copied list, even if it is
    // removed meanwhile.
    std::vector<std::pair<int, std::shared_ptr<LogSink>>> list;
    int next = 1;
};
LogListeners& Listeners() {
    static LogListeners l;
    return l;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log(LogLevel level, std::string_view text) {
    {
        // The mutex is not recursive: a sink must not call Log or SetLogSink itself.
        std::lock_guard lock(SinkMutex());
        auto& sink = CurrentSink();
        if (sink) sink(level, text);
        else StderrSink(level, text);
    }
    // Copied under the lock and called after it, so a listener may add or remove listeners. One
    // removed after the copy can still receive this line.
    std::vector<std::shared_ptr<LogSink>> listeners;
    {
        LogListeners& l = Listeners();
        std::lock_guard lock(l.mutex);
        if (l.list.empty()) return;
        for (auto& [id, fn] : l.list) listeners.push_back(fn);
    }
    for (auto& fn : listeners) (*fn)(level, text);
}

int AddLogListener(LogSink listener) {
    LogListeners& l = Listeners();
    std::lock_guard lock(l.mutex);
    const int id = l.next++;
    l.list.emplace_back(id, std::make_shared<LogSink>(std::move(listener)));
    return id;
}

void RemoveLogListener(int id) {
    LogListeners& l = Listeners();
    std::lock_guard lock(l.mutex);
    std::erase_if(l.list, [id](const auto& e) { return e.first == id; });
}


LogSink SetLogSink(LogSink sink) {
    std::lock_guard lock(SinkMutex());
    LogSink old = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return old;
}

struct ScopedLogCapture::State {
    mutable std::mutex mutex;
    std::vector<Line> lines;
    bool forward = false;
};

ScopedLogCapture::ScopedLogCapture(bool forward) : state_(std::make_shared<State>()) {
    state_->forward = forward;
    auto st = state_;
    // The sink captures the shared state rather than this, so a copy of it stays usable after the
    // capture object is gone.
    previous_ = SetLogSink([st](LogLevel level, std::string_view text) {
        {
            std::lock_guard lock(st->mutex);
            st->lines.push_back({level, std::string(text)});
        }
        if (st->forward) StderrSink(level, text);
    });
}

// Nested captures must end in reverse order, or an older sink replaces a newer one.
ScopedLogCapture::~ScopedLogCapture() { SetLogSink(std::move(previous_)); }

std::vector<ScopedLogCapture::Line> ScopedLogCapture::Lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

bool ScopedLogCapture::Contains(std::string_view needle) const {
    std::lock_guard lock(state_->mutex);
    for (auto& l : state_->lines)
        if (l.text.find(needle) != std::string::npos) return true;
    return false;
}

bool ScopedLogCapture::Contains(LogLevel level, std::string_view needle) const {
    std::lock_guard lock(state_->mutex);
    for (auto& l : state_->lines)
        if (l.level == level && l.text.find(needle) != std::string::npos) return true;
    return false;
}

void ScopedLogCapture::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->lines.clear();
}

}  // namespace engine
