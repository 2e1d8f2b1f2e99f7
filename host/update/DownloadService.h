#pragma once
// Keeps the device's content in step with the resource server: downloads
// the global configuration, loads the three version manifests (packaged,
// local, server), decides whether and from where the content is refreshed,
// and downloads, checks and installs every file that changed.
//
// Content files download and unpack on worker threads (as many at once as
// the update settings say) and are installed one at a time on the main
// thread: a rename over the old file, then the local manifest is written,
// still with the old resource version until the last file is in. The files
// to come leave the manifest on disk before the first rename. An update that
// stops at any point resumes from the files already installed, and the
// manifest never vouches for a file that is not on disk.
//
// Every failed request shows the start-up's network-error dialog and is
// tried again after the user confirms; only a failure to write is a storage
// error, whose dialog ends the application.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "host/base/StageAllSceneSingleton.h"
#include "host/update/AbVersion.h"
#include "host/update/ContentRollback.h"
#include "host/update/Sha256Hasher.h"
#include "host/update/SignatureFile.h"
#include "host/update/TrustKey.h"

class Initialize;
namespace VeltoEngine {
class UpdateJobs;
struct UpdateSettings;
}  // namespace VeltoEngine

enum class UpdateType : int32_t { None = 0, Local = 1, Server = 2, App = 3 };

class DownloadService : public VeltoEngine::StageAllSceneSingleton<DownloadService> {
public:
    VeltoEngine::AbVersion localAbVersion;
    VeltoEngine::AbVersion appAbVersion;
    VeltoEngine::AbVersion serverAbVersion;
    UpdateType updateType = UpdateType::None;
    uint32_t updateSize = 0;
    // The files to fetch, with the newer manifest's entries, in its order.
    VeltoEngine::AbFileVersionMap downloadList;
    // Files whose digest is checked again when the local manifest loads.
    std::vector<std::string> reCalcM55list = {"data.xab", "scripts.xab"};
    // The boot component whose dialog and waiting indicator report progress
    // and errors; set by the start-up before the configuration download.
    engine::Ref<Initialize> InitializeScene;

    // The packaged manifest's entries, or none.
    const VeltoEngine::AbFileVersionMap* appAbFileList() const;
    uint32_t ServerAPKSize() const { return serverAbVersion.APPSize; }
    uint32_t ServerCodeVersion() const { return serverAbVersion.CodeVersion; }

    engine::Task LoadLocalABVersion();
    engine::Task LoadAPPABVersion();
    engine::Task LoadServerABVersion();
    engine::Task CheckABVersion();
    engine::Task DownloadConfig();
    engine::Task DownloadAB();

    // Writable folder + the package file name + the server's package size.
    std::string APKSavePath() const;
    bool IsFileDownloadedFromServer(const std::string& file) const;
    // Reads the local manifest again from the data folder, after something
    // else replaced the file (the packaged manifest copied over it), so a
    // later write cannot put the old one back.
    void ReloadLocalABVersion();
    // The roll-back bookkeeping of the data folder (ContentRollback.h).
    VeltoEngine::ContentRollback Rollback() const;
    // The main scene is active: content that had not booted yet has now.
    void ContentBooted();

    void OnInit() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnTerminate() override;

    // Tests of the start-up set what a server manifest would.
    void SetServerVersionsForTest(uint32_t codeVersion, uint32_t apkSize) {
        serverAbVersion.CodeVersion = codeVersion;
        serverAbVersion.APPSize = apkSize;
    }
    void MarkDownloadedForTest(const std::string& key);

private:
    std::string LocalManifestPath() const;
    // Shows the retry dialog (a network error, or content that failed its
    // check), waits for the answer and the pause before the next attempt.
    // False when the start-up is gone.
    engine::Task NetworkErrorPause(bool* goOn, int mode, std::string detail);
    // A failure nothing can retry: the dialog that ends the application.
    engine::Task StopWith(int mode, std::string why);
    bool PersistLocal();
    // The device's trust key, or none; false (the start-up stopped) when a
    // key is set but does not read.
    engine::Task LoadTrustKey(std::optional<VeltoEngine::TrustKey>* key, bool* ok);
    // Fetches the signature of the file fetched from `url` and checks
    // `bytes` against it on a worker thread. `why` stays empty when it
    // verified; `sig` then holds it. `refused` says the failure was the
    // file's (unsigned, or not the one signed), not the network's.
    engine::Task CheckSigned(std::string url, const char* kind, VeltoEngine::TrustKey key, std::vector<uint8_t>* bytes,
                             std::string* why, bool* refused, std::optional<VeltoEngine::SignatureFile>* sig);

    // With a trust key: the signed SHA-256 of each file of the server
    // manifest, as the device stores it.
    std::unordered_map<std::string, VeltoEngine::Sha256Digest> serverDigests_;

    // The steps of DownloadAB, each false in `ok` when it has shown the
    // dialog that ends the update (or the start-up is gone).
    // A job per file to fetch, once the disk has room for all of them.
    engine::Task PlanJobs(VeltoEngine::UpdateJobs& run, const VeltoEngine::UpdateSettings& settings, bool* ok);
    // The files to come leave the record on disk before any is replaced;
    // the downloads start meanwhile.
    engine::Task TakeLeavingFilesOutOfRecord(VeltoEngine::UpdateJobs& run, uint64_t generation, bool* ok);
    // Once a frame until every file is in: install and record what finished,
    // report progress, ask about failed files and retry them.
    engine::Task RunJobs(VeltoEngine::UpdateJobs& run, uint64_t generation, bool* ok);
    // The server's resource version goes into the record last.
    engine::Task CommitVersion(VeltoEngine::UpdateJobs& run);

    enum class RetryStep { GoOn, Stop };
    struct RetryState {
        bool dialogOpen = false;
        double at = -1.0;  // game time of the next attempt, or < 0
    };
    // The network-error dialog for failed files, its answer, and the retry
    // after the pause.
    RetryStep StepRetryDialog(VeltoEngine::UpdateJobs& run, RetryState& retry);
    // At most every quarter second unless finished.
    void ReportProgress(VeltoEngine::UpdateJobs& run, bool finished);
    double progressStartedAt_ = 0.0;
    double lastProgressReport_ = -1.0;

    // Bumped by OnTerminate, so a task from before it stops at its next step.
    uint64_t generation_ = 0;
    // DownloadAB is installing files and records them itself.
    bool recording_ = false;
};
