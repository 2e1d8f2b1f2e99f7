#pragma once
// The wiring of `velto run` and `velto serve`: what the command line asks
// for, put together from the engine, the platform and the host.
#include <memory>
#include <string>

#include "app/CommandLine.h"

namespace engine {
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

class App {
public:
    explicit App(RunOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Opens the package and the data folder, starts the platform, boots,
    // runs the loop for the bound, writes the snapshot. False with a
    // one-line reason when something fails; the run stops at the failure.
    bool Run(std::string& error);

    // Live during Run, for the boot.
    engine::Engine& engine() { return *engine_; }
    engine::Platform& platform() { return *platform_; }
    const RunOptions& options() const { return options_; }

private:
    bool OpenFiles(std::string& error);
    bool Boot(std::string& error);
    void AttachUi();

    RunOptions options_;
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
