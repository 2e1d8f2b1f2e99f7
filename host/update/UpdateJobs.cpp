#include "host/update/UpdateJobs.h"

#include <algorithm>

#include "host/base/DebugInfo.h"
#include "host/resources/ResourceManager.h"

namespace VeltoEngine {

UpdateJobs::UpdateJobs(const UpdateSettings& settings, const std::string& manifestPath)
    : recorder_(manifestPath),
      pool_(settings.downloadConcurrency),
      syncer_(settings.downloadConcurrency),
      stallLimited_(settings.stallSeconds > 0) {}

// The jobs go first (their workers let go of them), then the pools, then the
// recorder finishes what it was handed.
UpdateJobs::~UpdateJobs() = default;

bool UpdateJobs::AnyFailed() const {
    return std::any_of(jobs_.begin(), jobs_.end(), [](const ContentJob& j) { return j.failed; });
}

const ContentJob* UpdateJobs::FirstCheckFailed() const {
    for (const auto& j : jobs_)
        if (j.failed && !j.checkFailure.empty()) return &j;
    return nullptr;
}

void UpdateJobs::TakeLeavingFilesOutOfRecord(const AbVersion& local, const AbFileVersionMap& leaving) {
    record_ = AbVersion();
    record_.ResourceVersion = local.ResourceVersion;
    record_.CodeVersion = local.CodeVersion;
    record_.APPSize = local.APPSize;
    bool any = false;
    for (const auto& [key, entry] : local.fileMD5DataList) {
        if (leaving.ContainsKey(key)) any = true;
        else record_.fileMD5DataList.Add(key, entry);
    }
    if (any) {
        if (auto bytes = record_.ToBytes()) recorder_.Submit(std::move(*bytes));
    }
}

void UpdateJobs::Start(ContentJob& job, bool front) {
    job.failed = false;
    job.checkFailure.clear();
    job.counted = 0;
    job.sync.reset();
    job.download.reset();
    job.unpacker = std::make_shared<ContentUnpacker>(job.target, job.entry, job.sha256);
    WiseDownload::Options options;
    options.consumer = job.unpacker;
    options.pool = &pool_;
    options.queueFirst = front;
    options.pauseOnError = true;
    // A large file on a slow link may take long; what fails it is a stall
    // (the update settings' limit), not a total time.
    if (stallLimited_) options.limits.timeoutSeconds = 0.0;
    job.download = std::make_unique<WiseDownload>(job.url, std::move(options));
}

void UpdateJobs::StartAll() {
    for (auto& job : jobs_) Start(job, false);
}

void UpdateJobs::RestartFailed() {
    for (auto it = jobs_.rbegin(); it != jobs_.rend(); ++it)
        if (it->failed) Start(*it, true);
    pool_.SetPaused(false);
}

void UpdateJobs::Halt() {
    pool_.SetPaused(true);
    for (auto& job : jobs_)
        if (job.download) job.download->Cancel();
    for (auto& job : jobs_) {
        job.download.reset();                       // its worker lets go first
        if (job.sync) job.sync->done.wait(false);  // a sync under way is short
        job.unpacker.reset();
    }
    recorder_.Wait();  // what was installed is recorded, if the disk lets it
}

// Progress in unpacked bytes, the units of the total.
void UpdateJobs::Count(ContentJob& job, uint32_t upTo, ResourceManager* rm) {
    if (upTo <= job.counted) return;
    if (rm) rm->SetSystemLoadingState(LoadingState::DownloadingFile, job.key, upTo - job.counted, 0);
    shown_.bytesDone += upTo - job.counted;
    job.counted = upTo;
}

bool UpdateJobs::SyncFinished(ContentJob& job) {
    if (!job.sync) {
        job.sync = std::make_shared<SyncState>();
        syncer_.Post([unpacker = job.unpacker, state = job.sync](bool cancelled) {
            if (!cancelled) state->ok = unpacker->Sync(state->error);
            state->done.store(true, std::memory_order_release);
            state->done.notify_all();
        });
    }
    return job.sync->done.load(std::memory_order_acquire);
}

UpdateJobs::Poll UpdateJobs::PollJobs(ResourceManager* rm, AbVersion& local) {
    Poll poll;
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        ContentJob& job = *it;
        if (job.failed) {
            ++it;
            continue;
        }
        Count(job, static_cast<uint32_t>(std::min<uint64_t>(job.unpacker->Produced(), job.entry.size)), rm);
        if (!job.download->IsDone()) {
            ++it;
            continue;
        }
        if (job.download->IsError()) {
            if (job.unpacker->StorageError()) {
                poll.fatal = job.key + ": " + job.download->Error();
                return poll;
            }
            // A failed transfer, or content that did not check out: retried.
            DebugInfo::Log("[Download]:DownloadAB IsError! " + job.url + " (" + job.download->Error() + ")",
                           LogLevel::Error);
            job.failed = true;
            if (job.unpacker->CheckFailed()) job.checkFailure = job.download->Error();
            ++it;
            continue;
        }
        if (!SyncFinished(job)) {
            ++it;
            continue;
        }
        std::string why;
        // The file there moves aside for a roll-back, then the new one in.
        if (job.sync->ok && rollback_ && !rollback_->KeepOldCopy(job.key, &why)) {
            poll.fatal = "cannot keep the old " + job.key + " for a roll-back: " + why;
            return poll;
        }
        if (!job.sync->ok || !job.unpacker->Install(why)) {
            poll.fatal = job.sync->ok ? why : job.sync->error;
            return poll;
        }
        // Every byte of the file counts, also those after the last poll.
        Count(job, job.entry.size, rm);
        AbFileVersionData recorded = job.entry;
        recorded.downloaded = 1;
        local.UpdateFileVersion(job.key, recorded);
        record_.UpdateFileVersion(job.key, recorded);
        ++shown_.filesDone;
        poll.installed = true;
        it = jobs_.erase(it);
    }
    return poll;
}

std::string UpdateJobs::SubmitRecord(bool installed) {
    std::string error = recorder_.Error();
    if (installed) {
        if (auto bytes = record_.ToBytes()) recorder_.Submit(std::move(*bytes));
        else error = "the local manifest cannot be encoded";
    }
    return error;
}

void UpdateJobs::TakeBackFailedProgress(ResourceManager* rm) {
    for (auto& job : jobs_) {
        if (!job.failed || job.counted == 0) continue;
        if (rm) rm->SetSystemLoadingState3(LoadingState::DownloadingFile, job.key, job.counted, 0);
        shown_.bytesDone -= job.counted;
        job.counted = 0;
    }
}

}  // namespace VeltoEngine
