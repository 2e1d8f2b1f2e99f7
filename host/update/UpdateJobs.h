#pragma once
// The state of one content update while it runs: a job per file (its
// download, its unpacker, the sync of its staging file), the worker pools
// they run on, the record the disk is told and the progress shown.
//
// DownloadService::DownloadAB drives it step by step; everything here runs on
// the main thread except what the pools run.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "host/core/DialogPresenter.h"
#include "host/update/AbVersion.h"
#include "host/update/ContentRollback.h"
#include "host/update/ContentUnpacker.h"
#include "host/update/DownloadPool.h"
#include "host/update/ManifestWriter.h"
#include "host/update/UpdateSettings.h"
#include "host/update/WiseDownload.h"

class ResourceManager;

namespace VeltoEngine {

// A staging file's sync on the syncing thread; read once `done`.
struct SyncState {
    std::atomic<bool> done{false};
    bool ok = false;
    std::string error;
};

// One content file on its way: downloaded and unpacked on a worker, then
// installed on the main thread.
struct ContentJob {
    std::string key;
    AbFileVersionData entry;
    std::string url;
    std::string target;
    std::optional<Sha256Digest> sha256;  // a signed set's digest of the file
    std::shared_ptr<ContentUnpacker> unpacker;
    std::unique_ptr<WiseDownload> download;
    std::shared_ptr<SyncState> sync;
    uint32_t counted = 0;  // bytes of this file already added to the progress
    bool failed = false;   // waits for the retry
    std::string checkFailure;  // why the bytes that came were not the file; empty for a network failure
};

class UpdateJobs {
public:
    UpdateJobs(const UpdateSettings& settings, const std::string& manifestPath);
    ~UpdateJobs();
    UpdateJobs(const UpdateJobs&) = delete;
    UpdateJobs& operator=(const UpdateJobs&) = delete;

    // The files of one poll of the jobs.
    struct Poll {
        bool installed = false;  // at least one file went in: the record changed
        std::string fatal;       // set when nothing can go on (a write failed)
    };

    void Add(ContentJob job) { jobs_.push_back(std::move(job)); }
    // The file a job replaces moves aside here before the new one goes in.
    void KeepOldCopiesIn(ContentRollback rollback) { rollback_.emplace(std::move(rollback)); }
    bool Empty() const { return jobs_.empty(); }
    size_t Count() const { return jobs_.size(); }
    bool AnyFailed() const;
    // The first failed job whose bytes failed their check, or none.
    const ContentJob* FirstCheckFailed() const;

    // The local manifest without the files to come, handed to the recorder
    // when any of them is on the device. A file leaves the record before
    // anything replaces it and comes back once it is in, so a stop between a
    // rename and the record after it leaves no entry the disk contradicts.
    void TakeLeavingFilesOutOfRecord(const AbVersion& local, const AbFileVersionMap& leaving);

    void StartAll();
    // Starts the failed jobs again, before those not yet started, in order.
    void RestartFailed();
    void SetPaused(bool paused) { pool_.SetPaused(paused); }

    // One look at every job: progress counted (into `rm`'s loading state
    // too), finished files synced and installed, failed ones marked for the
    // retry. Installed files enter `local` and the record.
    Poll PollJobs(ResourceManager* rm, AbVersion& local);
    // Hands the record to the recorder after files went in; the recorder's
    // error (or the encoder's) otherwise.
    std::string SubmitRecord(bool installed);
    // The failed files' counted bytes leave the progress before their retry.
    void TakeBackFailedProgress(ResourceManager* rm);

    // Before a dialog that ends everything: nothing more runs or lands, and
    // no staging file stays behind (the user's answer ends the process).
    void Halt();

    ManifestWriter& recorder() { return recorder_; }
    DownloadProgress& shown() { return shown_; }

private:
    void Start(ContentJob& job, bool front);
    // False while the file's sync is still under way.
    bool SyncFinished(ContentJob& job);
    void Count(ContentJob& job, uint32_t upTo, ResourceManager* rm);

    // Recorded installs reach the disk from here, off the main thread.
    ManifestWriter recorder_;
    // The pool before the downloads, so it outlives the ones it runs.
    DownloadPool pool_;
    // Checked files reach the disk here, while the workers go on with the
    // next ones.
    DownloadPool syncer_;
    std::deque<ContentJob> jobs_;
    // What the disk is told while files go in.
    AbVersion record_;
    DownloadProgress shown_;
    bool stallLimited_ = false;
    std::optional<ContentRollback> rollback_;
};

}  // namespace VeltoEngine
