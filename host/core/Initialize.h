#pragma once
// The boot component of the start-up scene "Initialize". Creating it makes
// the first managers and the loading screen; its first frame starts the
// start-up chain (settings, first-run copy, server list, configuration,
// version check and download, preload, main scene). It owns the update
// dialog and the waiting indicator that every download step reports through.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/core/World.h"
#include "host/core/DialogPresenter.h"
#include "host/resources/LoadingProfiler.h"
#include "host/scenes/SceneBase.h"

class LoadingBase;

class Initialize : public SceneBase {
public:
    // Dialog modes of ShowDownloadInfo.
    enum DialogMode : int {
        kDownloadSize = 1,   // confirm the content download
        kInstallError = 2,   // storage error; quits
        kNewVersion = 3,     // newer build; to the store
        kNetworkError = 4,   // retry after confirming
        kStartupError = 5,   // a step failed without a network error; quits
        kContentCheckFailed = 6,  // downloaded content failed its check; retry after confirming
        kServerRefused = 7,  // the server is refused (plain http, a certificate, a URL the rules refuse); quits
    };
    // Whether confirming a mode's dialog ends the application, and with
    // which exit status (0 for the modes whose start-up goes on).
    static bool ModeQuits(int mode);
    static int ModeExitStatus(int mode);
    // Whether a mode reports a failure (a run that ends while one waits, or
    // before the start-up got past its step, failed).
    static bool ModeIsError(int mode);

    Initialize();

    engine::Ref<LoadingBase> _LoadingControl;
    bool ComfirmDownloadOk = false;

    // "jar:file://" + package + "!/assets/".
    static std::string StreamingAssetsPath();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Called by name by the platform side after the first-run unpacking.
    void StartNext();
    engine::Task SystemInitialize();
    engine::Task UpdateVersion();
    void LoadingCallBack();
    float GetLoadingPercent();
    void WaitNetConnect(bool bShow);
    void ShowDownloadInfo(int type);
    // The same, with the detail of the failure behind it for the log and
    // for the run's failure reason (the dialog itself keeps its text).
    void ShowDownloadInfo(int type, const std::string& detail);
    void SaveAPPABVersion();
    engine::Task UnzipResources();

    // The fraction the loading screen shows for a loading state. A phase
    // whose total is 0 counts as not started (unpacking, initialising) or,
    // for a download of nothing, as complete; a size past its total counts
    // as the total.
    static float LoadingPercentOf(const LoadingProfiler& state);

    // A start-up with no resource server (`velto dev`): the server list,
    // configuration and version check steps are skipped, and say so; the
    // server list and the global configuration come from these texts when
    // they are not empty. Set before the start-up scene loads.
    struct LocalContent {
        std::string serverList;  // serverlist.json
        std::string config;      // config.xml
    };
    static void SetLocalContent(std::optional<LocalContent> local);
    static const std::optional<LocalContent>& LocalContentSetting();

    // The presenter the start-up reports to (none: steps go to the log).
    static void SetPresenter(std::shared_ptr<VeltoEngine::DialogPresenter> presenter);
    static VeltoEngine::DialogPresenter* Presenter();
    // Why the start-up ended the application (a dialog that quits); empty
    // while it goes on.
    static const std::string& FailureReason();
    static void ClearFailureReason();
    // The dialog waiting for an answer (mode 0: none).
    static const VeltoEngine::BootDialog& WaitingDialog();
    // The error the start-up has not got past yet: set when an error
    // dialog shows, cleared once a later step begins. Empty when none.
    static const std::string& PendingError();

    bool newAPKVersion() const { return newAPKVersion_; }
    uint32_t maxSize() const { return maxSize_; }
    bool firstRun() const { return firstRun_; }

private:
    void Step(const std::string& text);
    void UseLocalContent(const LocalContent& local);
    void OnDialogButton(int mode);
    void DeleteDownloadedCopies();

    bool firstRun_ = false;
    bool newAPKVersion_ = false;
    uint32_t maxSize_ = 0;
    uint64_t dialogSerial_ = 0;
    engine::TaskHandle systemInitialize_;
};
