#include "app/App.h"

#include "app/DevCache.h"
#include "app/DevSession.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/files/Storage.h"
#include "engine/input/TouchScript.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIRenderer.h"
#include "host/core/ConstTable.h"
#include "host/core/Initialize.h"
#include "host/platform/DesktopNativePlatform.h"
#include "host/resources/BaseGameObjectPoolMgr.h"
#include "host/core/TerminalDialogPresenter.h"
#include "engine/http/HttpSettings.h"
#include "host/scenes/ScenesManager.h"
#include "host/script/CallCountReport.h"
#include "host/script/LuaApiDoc.h"
#include "host/script/LuaHost.h"
#include "host/update/TrustKey.h"
#include "host/update/UpdateSettings.h"
#include "tools/server/StaticServer.h"

namespace app {
namespace {

constexpr double kTargetFps = 60.0;

volatile std::sig_atomic_t g_stopRequested = 0;
void RequestStop(int) { g_stopRequested = 1; }

// Log lines go to stderr, one write each, so they stay whole between threads.
void StderrLine(engine::LogLevel level, std::string_view text) {
    std::string line = "[";
    line += engine::LogLevelName(level);
    line += "] ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// What a long run watches for growth: objects, their components, the
// instances the pools hold, textures alive and the Lua state's memory.
std::string LiveCountsLine(engine::Engine& eng) {
    size_t components = 0, pooled = 0;
    std::vector<engine::GameObject*> todo = eng.world().Roots();
    while (!todo.empty()) {
        engine::GameObject* o = todo.back();
        todo.pop_back();
        for (const auto& c : o->components()) {
            if (c->IsDestroyed()) continue;
            ++components;
            if (auto* mgr = dynamic_cast<BaseGameObjectPoolMgr*>(c.get()))
                for (const auto& [path, pool] : mgr->GameObjectPoolList)
                    if (pool) pooled += pool->activeList.size() + pool->inactiveList.size();
        }
        for (auto* child : o->children()) todo.push_back(child);
    }
    const double luaKb = LuaHost::Instance() ? LuaHost::Instance()->MemoryKb() : 0.0;
    char line[256];
    std::snprintf(line, sizeof line, "live counts at %.0f s: objects=%zu components=%zu pooled=%zu textures=%zu lua_kb=%.0f",
                  eng.time().unscaledTime, eng.world().ObjectCount(), components, pooled, engine::Texture::LiveCount(),
                  luaKb);
    return line;
}

}  // namespace

App::App(RunOptions options, std::shared_ptr<engine::IClock> clock)
    : options_(std::move(options)), clock_(std::move(clock)) {}

App::~App() {
    // In reverse of start: the dev session, the player, the dialog
    // presenter and the platform hold hooks on the engine.
    dev_.reset();
    if (devCache_) {
        Initialize::SetLocalContent(std::nullopt);
        LuaHost::SetScriptFolder({});
    }
    player_.reset();
    Initialize::SetPresenter(nullptr);
    presenter_.reset();
    audio_.reset();
    platform_.reset();
    engine_.reset();
    engine::Storage::Reset();
}

bool App::OpenFiles(std::string& error) {
    std::error_code ec;
    // `velto dev` runs a folder package (an unpacked one).
    if (!std::filesystem::is_regular_file(options_.package, ec) && !(options_.dev && std::filesystem::is_directory(options_.package, ec))) {
        error = "package not found: " + options_.package;
        return false;
    }
    if (std::filesystem::exists(options_.data, ec) && !std::filesystem::is_directory(options_.data, ec)) {
        error = "data folder is not a folder: " + options_.data;
        return false;
    }
    std::string why;
    if (!engine::Storage::Configure(options_.package, options_.data, &why)) {
        error = "cannot use " + options_.package + " and " + options_.data + ": " + why;
        return false;
    }
    if (!engine::Storage::CheckPackage(&why)) {
        error = "bad package " + options_.package + ": " + why;
        return false;
    }
    return true;
}

// The live UI tree and the scene are drawn every frame, and pointer events
// reach the UI through one event system kept across scene loads.
void App::AttachUi() {
    device_ = std::make_shared<engine::RenderDevice>(platform_->renderer());
    auto device = device_;
    engine::Engine* eng = engine_.get();
    platform_->AddDrawHook([device, eng](SDL_Renderer*) {
        engine::UIRenderer::RenderScreen(*device, eng->world(), std::nullopt);
    });
    auto* events = engine_->world().CreateObject("EventSystem");
    events->AddComponent<engine::EventSystem>();
    engine_->world().DontDestroyOnLoad(events);
}

// The one place where the host's boot attaches: it loads the start-up scene,
// whose boot component runs the start-up as frame tasks once the loop turns.
// Its steps and dialogs go to the terminal.
bool App::Boot(std::string& error) {
    if (!options_.server.empty()) {
        VeltoEngine::ConstTable::serverUrls = options_.server;
        if (options_.server.back() != '/') VeltoEngine::ConstTable::serverUrls += '/';
    }
    VeltoEngine::UpdateSettings update = VeltoEngine::GetUpdateSettings();
    if (options_.downloadJobs) update.downloadConcurrency = int(options_.downloadJobs);
    update.allowPlainHttp = options_.allowHttp;
    LuaHost::SetLooseScriptsAllowed(options_.looseScripts);
    if (!options_.trustKey.empty()) {
        std::string why;
        if (!engine::ReadAllText(options_.trustKey, update.trustKeyPem, &why)) {
            error = "trust key: " + why;
            return false;
        }
        if (!VeltoEngine::TrustKey::FromPem(update.trustKeyPem, &why)) {
            error = "trust key " + options_.trustKey + ": " + why;
            return false;
        }
    }
    if (devCache_) {
        Initialize::SetLocalContent(devCache_->LocalContent());
        LuaHost::SetScriptFolder(devCache_->luaFolder.string());
        dev_ = std::make_unique<DevSession>(*engine_, *devCache_);
    }
    VeltoEngine::SetUpdateSettings(update);
    if (!options_.caFile.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(options_.caFile, ec)) {
            error = "CA file not found: " + options_.caFile;
            return false;
        }
        engine::HttpSettings http = engine::GetHttpSettings();
        http.caFile = std::filesystem::absolute(options_.caFile).string();
        engine::SetHttpSettings(http);
    }
    presenter_ = std::make_shared<VeltoEngine::TerminalDialogPresenter>(
        VeltoEngine::TerminalDialogPresenter::Options{.autoYes = options_.yes, .inputFd = options_.dialogInput});
    Initialize::SetPresenter(presenter_);
    Initialize::ClearFailureReason();  // a new run starts with no failure and no dialog
    ScenesManager::RegisterEngineScenes(engine_->world());
    engine_->world().LoadScene("Initialize");
    return true;
}

// `velto dev`: the source folder's bundles into the cache, which then
// serves as the package, with the cache's own data folder.
bool App::PrepareDev(std::string& error) {
    devCache_ = std::make_unique<DevCache>();
    DevCache& cache = *devCache_;
    if (!DevCache::Open(*options_.dev, cache, error)) return false;
    if (options_.dev->fresh) {
        if (!cache.ClearData(error)) return false;
        engine::LogInfo("dev: data folder cleared (--fresh)");
    }
    std::vector<std::string> rebuilt;
    if (!cache.Update(&rebuilt, error)) {
        error = "content " + cache.source.string() + ": " + error;
        return false;
    }
    engine::LogInfo("dev: " + cache.source.string() + " -> " + cache.root.string() + " (" +
                    std::to_string(rebuilt.size()) + " bundles rebuilt)");
    options_.package = cache.package.string();
    options_.data = cache.data.string();
    return true;
}

bool App::Run(std::string& error) {
    if (!Start(error)) return false;
    engine_->SetWaitForBackground(options_.fast);
    // The limits are counted by the stop hook (dialog waits left out).
    engine_->Run(0, 0.0, options_.fast ? 0.0 : kTargetFps);
    return Finish(error);
}

bool App::Start(std::string& error) {
    // Checks that need nothing running come first, so a typo fails at once.
    std::optional<engine::TouchScript> script;
    if (!options_.input.empty()) {
        std::string why;
        script = engine::TouchScript::Load(options_.input, &why);
        if (!script) {
            error = "input script " + options_.input + ": " + why;
            return false;
        }
        if (script->HasSnapshots() && options_.snapshotDir.empty()) {
            error = "input script " + options_.input + " takes snapshots: give --snapshot-dir DIR";
            return false;
        }
    }
    if (!options_.snapshotDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options_.snapshotDir, ec);
        if (ec || !std::filesystem::is_directory(options_.snapshotDir, ec)) {
            error = "cannot make the snapshot folder " + options_.snapshotDir;
            return false;
        }
    }
    if (options_.dev && !PrepareDev(error)) return false;
    if (!OpenFiles(error)) return false;
    if (!options_.callCounts.empty()) VeltoEngine::StartCallCounting();

    engine_ = clock_ ? std::make_unique<engine::Engine>(clock_) : std::make_unique<engine::Engine>();
    try {
        platform_ = std::make_unique<engine::Platform>(*engine_, engine::PlatformOptions{.window = options_.window});
        // Headless, a frame is drawn only when something reads it (the snapshot).
        platform_->SetDrawOnDemand(!options_.window);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // Headless, the clock steps a fixed frame and the mix is pulled on it:
    // nothing depends on how fast the machine ran.
    if (!options_.window) engine_->SetFrameStep(1.0 / kTargetFps);
    audio_ = std::make_unique<engine::audio::AudioSystem>(
        *engine_, engine::audio::AudioOptions{
                      .backend = options_.window ? engine::audio::Backend::Device : engine::audio::Backend::Null,
                      .capturePath = options_.audioOut});
    if (!options_.audioOut.empty() && !audio_->capturing()) {
        error = "cannot write the mix to " + options_.audioOut;
        return false;
    }
    // The run's limits and the scripted touches count only while no
    // start-up dialog waits for an answer: reading a prompt costs nothing.
    auto dialogWaits = [] { return Initialize::WaitingDialog().mode != 0; };
    if (script) {
        player_ = std::make_unique<engine::TouchScriptPlayer>(*engine_, std::move(*script));
        player_->SetPaused(dialogWaits);
        player_->SetEcho(options_.soak);
        // NAME is checked by the script's parser: letters, digits, '-' and '_'.
        player_->SetSnapshotter([this](const std::string& name, std::string* why) {
            const std::filesystem::path file = std::filesystem::path(options_.snapshotDir) / (name + ".png");
            if (!platform_->SaveSnapshot(file, why)) return false;
            engine::LogInfo("snapshot " + name + " written to " + file.string());
            return true;
        });
    }
    VeltoEngine::DesktopNativePlatform::SetRefuseQuit(options_.soak);
    AttachUi();
    if (!Boot(error)) return false;

    // Ctrl-C (or SIGTERM) asks the loop to stop after the frame it is in, so
    // the run still ends the usual way (snapshot, teardown).
    g_stopRequested = 0;
    previousInt_ = std::signal(SIGINT, RequestStop);
    previousTerm_ = std::signal(SIGTERM, RequestStop);
    countedFrames_ = 0;
    countedSeconds_ = 0.0;
    limitReached_ = false;
    nextLiveCounts_ = options_.liveCounts;
    stopHook_ = engine_->AddHook(engine::Phase::Input, [this, dialogWaits] {
        if (g_stopRequested) engine_->Quit();
        const auto& t = engine_->time();
        if (options_.liveCounts > 0 && t.unscaledTime >= nextLiveCounts_) {
            engine::LogInfo(LiveCountsLine(*engine_));
            while (nextLiveCounts_ <= t.unscaledTime) nextLiveCounts_ += options_.liveCounts;
        }
        if (dialogWaits()) {
            ++countedFrames_;  // frames and seconds spent waiting, left out below
            countedSeconds_ += t.unscaledDeltaTime;
            return;
        }
        if ((options_.frames && t.frameCount - countedFrames_ >= options_.frames) ||
            (options_.seconds > 0 && t.unscaledTime - countedSeconds_ >= options_.seconds)) {
            limitReached_ = !engine_->quitRequested();
            engine_->Quit();
        }
    });
    return true;
}

bool App::Finish(std::string& error) {
    engine_->RemoveHook(stopHook_);
    std::signal(SIGINT, previousInt_);
    std::signal(SIGTERM, previousTerm_);
    if (g_stopRequested) engine::LogInfo("stopped on request");
    // Said apart from the other ends (the game's quit, the input script's,
    // Ctrl-C), for a caller whose run must end before its limit.
    if (limitReached_) {
        char limit[64];
        if (options_.frames) std::snprintf(limit, sizeof limit, "--frames %llu", (unsigned long long)options_.frames);
        else std::snprintf(limit, sizeof limit, "--seconds %g", options_.seconds);
        engine::LogInfo(std::string("stopped at the run's limit (") + limit + ")");
    }
    engine::LogInfo("stopped after " + std::to_string(engine_->time().frameCount) + " frames, " +
                    std::to_string(engine_->time().unscaledTime) + " s");

    if (options_.liveCounts > 0) engine::LogInfo(LiveCountsLine(*engine_));
    if (player_ && !player_->waiting().empty())
        engine::LogWarning("the run ended before its input script did, at " + player_->waiting());
    else if (player_ && player_->finished() && player_->failure().empty())
        engine::LogInfo("the input script played to its end");
    bool ok = true;
    if (player_ && !player_->failure().empty()) {
        error = "input script " + options_.input + " " + player_->failure();
        ok = false;
    } else if (!presenter_->StopReason().empty()) {
        error = presenter_->StopReason();
        ok = false;
    } else if (!Initialize::FailureReason().empty()) {
        error = "start-up ended: " + Initialize::FailureReason();
        ok = false;
    } else if (const auto& waiting = Initialize::WaitingDialog(); waiting.mode != 0) {
        // The run ended (Ctrl-C, the window closed) with a dialog unanswered.
        std::string text = VeltoEngine::StripRichText(waiting.message);
        for (char& c : text)
            if (c == '\n') c = ' ';
        error = "the start-up waits on the dialog \"" + waiting.title + "\": " + text;
        if (!Initialize::PendingError().empty()) error += " (" + Initialize::PendingError() + ")";
        ok = false;
    } else if (!Initialize::PendingError().empty()) {
        // Between retries of a failed step.
        error = "the start-up did not get past: " + Initialize::PendingError();
        ok = false;
    }
    if (!options_.snapshot.empty()) {
        std::string why;
        if (platform_->SaveSnapshot(options_.snapshot, &why)) {
            engine::LogInfo("snapshot written to " + options_.snapshot);
        } else {
            error = "snapshot: " + why;
            ok = false;
        }
    }
    engine_->Shutdown();
    // After the shutdown, so what the last frames and the teardown called counts too.
    if (!options_.callCounts.empty()) {
        std::string why;
        if (VeltoEngine::WriteCallCountReport(options_.callCounts, &why)) {
            engine::LogInfo("call counts written to " + options_.callCounts);
        } else {
            if (ok) error = "call counts: " + why;
            ok = false;
        }
    }
    if (audio_) {
        std::string why;
        if (!audio_->FinishCapture(&why)) {
            if (ok) error = "audio out: " + why;
            ok = false;
        } else if (!options_.audioOut.empty()) {
            engine::LogInfo("mix written to " + options_.audioOut);
        }
    }
    return ok;
}

bool Serve(const ServeOptions& options, std::string& error) {
    // Blocked before the server's threads start, so they inherit the mask
    // and the signal is taken here by sigwait, for a clean stop.
    sigset_t stopSignals, previous;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);

    tools::StaticServer server(options.dir, {.accessLog = true});
    if (!server.Start(options.port, &error)) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return false;
    }
    std::cout << server.url() << std::endl;
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.Stop();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return true;
}

int Main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine cl = ParseCommandLine(args);
    if (!cl.ok()) {
        std::fprintf(stderr, "velto: %s (see velto --help)\n", cl.error.c_str());
        return 2;
    }
    if (cl.command == CommandLine::Command::Help) {
        std::fputs(cl.help.c_str(), stdout);
        return 0;
    }
    engine::LogSink previous = engine::SetLogSink(StderrLine);
    std::string error;
    bool ok = false;
    try {
        if (cl.command == CommandLine::Command::LuaApi) {
            ok = VeltoEngine::WriteLuaApiDoc(cl.luaApiDir, &error);
            if (ok) std::printf("%s/lua-api.md, %s/velto.d.lua written\n", cl.luaApiDir.c_str(), cl.luaApiDir.c_str());
        } else if (cl.command == CommandLine::Command::Run || cl.command == CommandLine::Command::Dev) {
            App app(cl.run);
            ok = app.Run(error);
        } else {
            ok = Serve(cl.serve, error);
        }
    } catch (const std::exception& e) {
        error = std::string("internal error: ") + e.what();
    }
    engine::SetLogSink(std::move(previous));
    if (!ok) {
        std::fprintf(stderr, "velto: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace app
