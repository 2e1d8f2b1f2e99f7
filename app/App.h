#pragma once
// The wiring of `velto run` and `velto serve`: what the command line asks
// for, put together from the engine, the platform and the host.
#include <memory>
#include <string>

#include "app/CommandLine.h"

namespace engine {
class IClock;
class RenderDevice;
class Engine;
class Platform;
class TouchScriptPlayer;
}  // namespace engine

namespace engine::audio {
class AudioSystem;
}

namespace VeltoEngine {
class TerminalDialogPresenter;
}  // namespace VeltoEngine

namespace app {

class DevSession;
struct DevCache;

class App {
public:
    // `clock`: the engine's (tests pass a manual one and step frames); none: the steady clock.
    explicit App(RunOptions options, std::shared_ptr<engine::IClock> clock = nullptr);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Opens the package and the data folder, starts the platform, boots,
    // runs the loop for the bound, writes the snapshot. False with a
    // one-line reason when something fails; the run stops at the failure.
    bool Run(std::string& error);
    // Run in its parts, for tests that step the engine themselves: all
    // before the loop, then all after it (snapshot, shutdown).
    bool Start(std::string& error);
    bool Finish(std::string& error);

    // Live during Run, for the boot.
    engine::Engine& engine() { return *engine_; }
    engine::Platform& platform() { return *platform_; }
    const RunOptions& options() const { return options_; }
    // `velto dev`: the live reload and error screen; none for `velto run`.
    DevSession* dev() { return dev_.get(); }

private:
    bool OpenFiles(std::string& error);
    bool PrepareDev(std::string& error);
    bool Boot(std::string& error);
    void AttachUi();

    RunOptions options_;
    std::shared_ptr<engine::IClock> clock_;
    std::unique_ptr<DevCache> devCache_;
    std::unique_ptr<DevSession> dev_;
    int stopHook_ = 0;
    // Frames and seconds of the run spent while a start-up dialog waited.
    uint64_t countedFrames_ = 0;
    double countedSeconds_ = 0.0;
    double nextLiveCounts_ = 0.0;  // unscaled time of the next live-counts line
    bool limitReached_ = false;    // --frames or --seconds ended the run
    void (*previousInt_)(int) = nullptr;
    void (*previousTerm_)(int) = nullptr;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::Platform> platform_;
    std::unique_ptr<engine::audio::AudioSystem> audio_;
    std::unique_ptr<engine::TouchScriptPlayer> player_;
    std::shared_ptr<engine::RenderDevice> device_;
    std::shared_ptr<VeltoEngine::TerminalDialogPresenter> presenter_;
};

// `velto serve`: serves until SIGINT or SIGTERM. False with a reason when it cannot start.
bool Serve(const ServeOptions& options, std::string& error);

// The whole program: parse, dispatch, report. Returns the exit status:
// 0 success, 1 a failure while running, 2 a wrong command line.
int Main(int argc, char** argv);

}  // namespace app
