#pragma once
// The whole start-up against a real resource server: a package made from a
// content set, a data folder, the update server, and a presenter that
// records every dialog and answers it when the test says so. Frames are
// stepped on the manual clock while the network runs for real, so waits are
// bounded by real time, never by sleeping.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UpdateServer.h"
#include "host/script/LuaScripts.h"
#include "engine/http/Http.h"
#include "host/core/BootFixture.h"
#include "host/core/GameManager.h"
#include "host/core/Initialize.h"
#include "host/resources/ResourceManager.h"
#include "host/scenes/ScenesManager.h"
#include "host/update/DownloadService.h"
#include "host/update/UpdateSettings.h"

namespace velto_test {

struct RecordingDialogs : VeltoEngine::DialogPresenter {
    std::vector<std::string> steps;
    std::vector<VeltoEngine::BootDialog> dialogs;
    std::vector<VeltoEngine::DownloadProgress> progress;
    std::function<void()> confirm;
    void OnStep(const std::string& s) override { steps.push_back(s); }
    void OnDialog(const VeltoEngine::BootDialog& d, std::function<void()> c) override {
        dialogs.push_back(d);
        confirm = std::move(c);
    }
    void OnDownloadProgress(const VeltoEngine::DownloadProgress& p) override { progress.push_back(p); }
    int LastMode() const { return dialogs.empty() ? 0 : dialogs.back().mode; }
    size_t Count(int mode) const {
        size_t n = 0;
        for (const auto& d : dialogs) n += d.mode == mode;
        return n;
    }
};

// Puts the process-wide update settings back after a test.
struct UpdateSettingsGuard {
    VeltoEngine::UpdateSettings saved = VeltoEngine::GetUpdateSettings();
    ~UpdateSettingsGuard() { VeltoEngine::SetUpdateSettings(saved); }
};

class UpdateBootTest : public ::testing::Test {
protected:
    UpdateServer server;  // first, so it outlives the client's connections
    UpdateSettingsGuard settingsGuard;
    std::unique_ptr<BootFixture> fx;
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    Initialize* init = nullptr;

    ~UpdateBootTest() override {
        if (auto* gm = GameManager::Instance()) gm->Terminate();
    }

    // The package holds `package`; the server publishes `published`.
    void SetUpDevice(const ContentSet& package) {
        Assets assets = PackageAssets(package);
        // The start-up ends by running the main script.
        assets.try_emplace("scripts.xab", MinimalScriptsBundle());
        fx = std::make_unique<BootFixture>(assets);
        VeltoEngine::ConstTable::serverUrls = server.Base();
        Initialize::SetPresenter(dialogs);
        ScenesManager::RegisterEngineScenes(fx->world);  // as `velto run` boots
    }
    std::string Data(const std::string& rel) const { return fx->storage.DataFile(rel); }
    // The run ends with its device; a new one may be set up.
    void EndRun() {
        if (auto* gm = GameManager::Instance()) gm->Terminate();
        fx.reset();
        dialogs = std::make_shared<RecordingDialogs>();
    }
    // The run ends; the next start finds the data folder as this one left it.
    void RestartKeepingData(const ContentSet& package) {
        TempDir keep;
        std::filesystem::copy(fx->storage.data(), keep / "data", std::filesystem::copy_options::recursive);
        EndRun();
        SetUpDevice(package);
        std::filesystem::copy(keep / "data", fx->storage.data(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }

    // As `velto run` boots: the start-up scene's root makes the boot
    // component when it starts, in the first frame.
    Initialize* Boot() {
        fx->world.LoadScene("Initialize");
        fx->Step(0.0);
        engine::GameObject* obj = fx->world.Find("SceneRoot/Initialize");
        init = obj ? obj->GetComponent<Initialize>() : nullptr;
        EXPECT_NE(init, nullptr);
        return init;
    }
    // Steps frames until `done`, within `seconds` of real time.
    bool RunUntil(const std::function<bool()>& done, double seconds = 20.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::Http().WaitForActivity(1);
            fx->Step(0.1);
        }
        return true;
    }
    bool ReachedMainScene() const { return ScenesManager::Instance()->NextSceneID() == SceneID::Main; }
    bool DialogCount(size_t n) const { return dialogs->dialogs.size() >= n; }
    void Confirm() {
        ASSERT_TRUE(dialogs->confirm);
        auto c = dialogs->confirm;
        c();
    }
    // Confirms every dialog of `mode` until the start-up reaches the main scene.
    bool BootThrough(int mode = Initialize::kDownloadSize, double seconds = 30.0) {
        size_t answered = 0;
        return RunUntil([&] {
            if (dialogs->dialogs.size() > answered) {
                answered = dialogs->dialogs.size();
                if (dialogs->LastMode() == mode) dialogs->confirm();
            }
            return ReachedMainScene();
        }, seconds);
    }
    DownloadService* Service() const { return DownloadService::Instance(); }
    VeltoEngine::AbVersion LocalManifest() const {
        return VeltoEngine::AbVersion(std::filesystem::path(fx->storage.DataFile("velto.bytes")));
    }
};

}  // namespace velto_test
