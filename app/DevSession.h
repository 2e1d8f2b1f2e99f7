#pragma once
// What `velto dev` adds to a run while it goes: changes to the content
// folder are seen through inotify and applied once they have settled (no
// change for kQuietSeconds of the engine's unscaled clock), and Lua errors
// show on the error screen.
//   - a Lua file under SRC/Lua: its loaded modules run again (LuaHost::
//     ReloadScript); "Main" is not called again;
//   - any other content file: the bundles are brought up to date by the
//     pipeline's builder; for each one rebuilt, the pools' templates from
//     it and its cache entry are dropped, so the next load or
//     instantiation uses the new content;
//   - a change that fails to build or load keeps the old content and shows
//     the error; the next change that applies hides it.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/DevCache.h"
#include "app/ErrorOverlay.h"
#include "engine/files/FileWatcher.h"

namespace engine {
class Engine;
}

namespace app {

class DevSession {
public:
    static constexpr double kQuietSeconds = 0.15;

    DevSession(engine::Engine& engine, const DevCache& cache);
    ~DevSession();
    DevSession(const DevSession&) = delete;
    DevSession& operator=(const DevSession&) = delete;

    const ErrorOverlay& overlay() const { return overlay_; }
    // Changes applied so far (each settled batch that built or reloaded).
    int applied() const { return applied_; }

    // Applies a settled batch of changed files (paths relative to SRC).
    void Apply(const std::vector<std::string>& files);

private:
    void Poll();
    bool ApplyScript(const std::string& file);
    bool ApplyContent();
    void Failed(const std::string& title, const std::string& message);

    engine::Engine& engine_;
    const DevCache& cache_;
    ErrorOverlay overlay_;
    engine::FileWatcher watcher_;
    std::set<std::string> pending_;
    double lastChange_ = 0.0;
    int hook_ = 0;
    int applied_ = 0;
};

}  // namespace app
