#include "host/update/DownloadService.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <deque>
#include <memory>
#include <random>

#include "engine/core/Engine.h"
#include "engine/files/AtomicFile.h"
#include "engine/files/Files.h"
#include "engine/files/Storage.h"
#include "engine/http/Http.h"
#include "host/core/ConstTable.h"
#include "host/core/Initialize.h"
#include "host/net/LZMAUtility.h"
#include "host/base/DebugInfo.h"
#include "host/resources/ResourceManager.h"
#include "host/update/ContentUnpacker.h"
#include "host/update/DownloadPool.h"
#include "host/update/SignatureCheck.h"
#include "host/update/ManifestWriter.h"
#include "host/update/UpdateSettings.h"
#include "host/update/VersionGenerator.h"
#include "host/update/WiseDownload.h"

using VeltoEngine::AbFileVersionData;
using VeltoEngine::AbVersion;
using VeltoEngine::ConstTable;
using VeltoEngine::ContentUnpacker;
using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

namespace {

// The server manifest is small; anything near this is not one.
constexpr uint64_t kMaxManifestBytes = uint64_t(64) << 20;
constexpr double kProgressReportSeconds = 0.25;

std::string Versions(const AbVersion& v) {
    return std::to_string(v.ResourceVersion) + " CodeVersion.." + std::to_string(v.CodeVersion);
}

engine::HttpRequest NoCacheGet(const std::string& url, uint64_t maxBytes) {
    auto request = engine::HttpRequest::Get(url);
    // Straight from the origin: a cache between us and the server must not
    // hand out an older manifest or configuration.
    request.headers.Add("Cache-Control", "no-cache");
    request.headers.Add("Pragma", "no-cache");
    request.maxBodyBytes = maxBytes;
    return request;
}

// Why a fetch gave nothing usable, or empty when it did.
std::string FetchProblem(const engine::HttpResponse& reply) {
    if (!reply.error.empty()) return reply.error;
    if (!reply.Ok()) return "HTTP " + std::to_string(reply.status);
    std::string why;
    if (!reply.effectiveUrl.empty() && !VeltoEngine::CheckResourceUrl(reply.effectiveUrl, &why))
        return "redirected: " + why;
    return {};
}

// Each path segment escaped, the separators kept.
std::string EscapeKey(const std::string& key) {
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t slash = key.find('/', start);
        out += engine::UrlEscape(key.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

double RealSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One content file on its way: downloaded and unpacked on a worker, then
// installed here.
// A staging file's sync on the syncing thread; read once `done`.
struct SyncState {
    std::atomic<bool> done{false};
    bool ok = false;
    std::string error;
};

struct ContentJob {
    std::string key;
    AbFileVersionData entry;
    std::string url;
    std::string target;
    std::shared_ptr<ContentUnpacker> unpacker;
    std::unique_ptr<WiseDownload> download;
    std::shared_ptr<SyncState> sync;
    uint32_t counted = 0;  // bytes of this file already added to the progress
    bool failed = false;   // waits for the retry
};

}  // namespace

const VeltoEngine::AbFileVersionMap* DownloadService::appAbFileList() const {
    return appAbVersion.fileMD5DataList.empty() ? nullptr : &appAbVersion.fileMD5DataList;
}

std::string DownloadService::LocalManifestPath() const {
    return ResourceManager::WriteablePath() + ConstTable::VersionFile;
}

std::string DownloadService::APKSavePath() const {
    return ResourceManager::WriteablePath() + ConstTable::AndroidAPKName + std::to_string(ServerAPKSize());
}

bool DownloadService::IsFileDownloadedFromServer(const std::string& file) const {
    if (localAbVersion.fileMD5DataList.empty()) return false;
    std::string key = file;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    const AbFileVersionData* entry = localAbVersion.fileMD5DataList.Find(key);
    return entry && entry->downloaded == 1;
}

void DownloadService::MarkDownloadedForTest(const std::string& key) {
    AbFileVersionData entry;
    entry.downloaded = 1;
    localAbVersion.fileMD5DataList.Set(key, entry);
}

void DownloadService::ReloadLocalABVersion() {
    localAbVersion = AbVersion(std::filesystem::path(LocalManifestPath()));
}

VeltoEngine::ContentRollback DownloadService::Rollback() const {
    return VeltoEngine::ContentRollback(ResourceManager::WriteablePath());
}

void DownloadService::ContentBooted() { Rollback().Booted(); }

bool DownloadService::PersistLocal() {
    if (localAbVersion.Flush(LocalManifestPath())) return true;
    DebugInfo::Log("cannot write the local version manifest " + LocalManifestPath(), LogLevel::Error);
    return false;
}

void DownloadService::OnInit() { VeltoEngine::WarnIfPlainHttpAllowed(); }

void DownloadService::OnApplicationFocus(bool hasFocus) {
    // Only while the start-up runs; afterwards focus changes write nothing.
    // A running download records every file itself.
    if (hasFocus || !InitializeScene.get() || recording_) return;
    if (localAbVersion.ResourceVersion != 0) PersistLocal();
}

void DownloadService::OnTerminate() {
    ++generation_;
    InitializeScene = nullptr;
}

engine::Task DownloadService::NetworkErrorPause(bool* goOn) {
    engine::Ref<Initialize> boot = InitializeScene;
    Initialize* init = boot.get();
    *goOn = init != nullptr;
    if (!init) {
        DebugInfo::Log("no start-up to report the network error to; the download stops", LogLevel::Error);
        co_return;
    }
    init->ShowDownloadInfo(Initialize::kNetworkError);
    // A named awaiter: GCC 12 destroys the captures of a lambda temporary in
    // a co_await expression twice.
    engine::Until answered([boot] {
        Initialize* i = boot.get();
        return !i || i->ComfirmDownloadOk;
    });
    co_await answered;
    if (!(init = boot.get())) {
        *goOn = false;
        co_return;
    }
    init->WaitNetConnect(true);
    co_await engine::WaitSeconds{ConstTable::InitializeDownloadTimeOut};
    *goOn = boot.get() != nullptr;
}

engine::Task DownloadService::StopWith(int mode, std::string why) {
    DebugInfo::Log(why, LogLevel::Error);
    if (Initialize* init = InitializeScene.get()) {
        init->ShowDownloadInfo(mode);
        // The dialog's button ends the application; nothing goes on here.
        co_await engine::Until([] { return false; });
    }
}

engine::Task DownloadService::LoadTrustKey(std::optional<VeltoEngine::TrustKey>* key, bool* ok) {
    std::string why;
    *key = VeltoEngine::TrustKey::Configured(&why);
    *ok = why.empty();
    if (!*ok) co_await StopWith(Initialize::kStartupError, "[Download]:the trust key does not read: " + why);
}

engine::Task DownloadService::CheckSigned(std::string url, const char* kind, VeltoEngine::TrustKey key,
                                          std::vector<uint8_t>* bytes, std::string* why,
                                          std::optional<VeltoEngine::SignatureFile>* sig) {
    const std::string sigUrl = VeltoEngine::SignatureCheck::UrlFor(url);
    engine::HttpCall call = engine::Http().Start(NoCacheGet(sigUrl, VeltoEngine::SignatureFile::kMaxBytes));
    engine::HttpResponse reply = co_await call;
    *why = FetchProblem(reply);
    if (!why->empty()) {
        *why = "no signature (" + sigUrl + ": " + *why + ")";
        co_return;
    }
    VeltoEngine::SignatureCheck check(std::move(*bytes), std::move(reply.body), kind, std::move(key));
    // A named awaiter (see NetworkErrorPause).
    engine::Until checked([&check] { return check.Done(); });
    co_await checked;
    *bytes = check.TakeBytes();
    if (check.Result()) *sig = check.Result();
    else *why = check.Error();
}

engine::Task DownloadService::DownloadConfig() {
    const uint64_t generation = generation_;
    std::optional<VeltoEngine::TrustKey> key;
    bool keyOk = false;
    co_await LoadTrustKey(&key, &keyOk);
    if (!keyOk) co_return;
    std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<int32_t> cacheBreaker(0, 2147483646);
    const std::string suffix = ConstTable::VersionFilePath() + ConstTable::VersionFile;
    for (;;) {
        const std::string url =
            ConstTable::PortalURL() + ConstTable::ConfigFile + "?ver=" + std::to_string(cacheBreaker(rng));
        std::string why;
        if (!VeltoEngine::CheckResourceUrl(url, &why)) {
            co_await StopWith(Initialize::kStartupError, "the resource server URL is refused: " + why);
            co_return;
        }
        DebugInfo::Log("Begin to Download Config" + url, LogLevel::Normal);
        engine::HttpCall call = engine::Http().Start(NoCacheGet(url, kMaxManifestBytes));
        engine::HttpResponse reply = co_await call;
        if (generation != generation_) co_return;
        why = FetchProblem(reply);
        if (why.empty() && key) {
            std::optional<VeltoEngine::SignatureFile> sig;
            co_await CheckSigned(url, VeltoEngine::SignatureFile::kConfig, *key, &reply.body, &why, &sig);
            if (generation != generation_) co_return;
            if (!why.empty()) why = "refused: " + why;
        }
        ResourceManager* rm = ResourceManager::Instance();
        if (why.empty() && !(rm && rm->Config.LoadConfig(std::span<const uint8_t>(reply.body), suffix)))
            why = "the reply is not the configuration file";
        // The configuration names the servers that everything after it
        // comes from: the same rule holds for them.
        if (why.empty() && !VeltoEngine::CheckResourceUrl(rm->Config.BaseHttpURL, &why)) why = "BaseUrl: " + why;
        if (why.empty() && !VeltoEngine::CheckResourceUrl(rm->Config.ServerVersionFileURL, &why))
            why = "ServerVersionFileURL: " + why;
        if (why.empty()) {
            if (Initialize* init = InitializeScene.get()) init->WaitNetConnect(false);
            co_await engine::NextFrame{};
            co_return;
        }
        DebugInfo::Log("[Download]:DownloadConfig failed: " + why, LogLevel::Error);
        bool goOn = false;
        co_await NetworkErrorPause(&goOn);
        if (!goOn || generation != generation_) co_return;
    }
}

engine::Task DownloadService::LoadServerABVersion() {
    const uint64_t generation = generation_;
    std::optional<VeltoEngine::TrustKey> key;
    bool keyOk = false;
    co_await LoadTrustKey(&key, &keyOk);
    if (!keyOk) co_return;
    for (;;) {
        ResourceManager* rm = ResourceManager::Instance();
        const std::string url = rm ? rm->Config.ServerVersionFileURL : std::string();
        DebugInfo::Log("Begin to Download serverVersionFile " + url, LogLevel::Normal);
        std::string why;
        if (VeltoEngine::CheckResourceUrl(url, &why)) {
            engine::HttpCall call = engine::Http().Start(NoCacheGet(url, kMaxManifestBytes));
            engine::HttpResponse reply = co_await call;
            if (generation != generation_) co_return;
            why = FetchProblem(reply);
            std::optional<VeltoEngine::SignatureFile> sig;
            if (why.empty() && key) {
                // The bytes as served, before anything reads them.
                co_await CheckSigned(url, VeltoEngine::SignatureFile::kManifest, *key, &reply.body, &why, &sig);
                if (generation != generation_) co_return;
                if (!why.empty()) why = "refused: " + why;
            }
            if (why.empty()) {
                std::string lzmaError;
                auto plain = VeltoEngine::LZMAUtility::DecompressToStream(reply.body, reply.body.size(), 0, &lzmaError);
                if (!plain) {
                    why = "cannot unpack the server manifest: " + lzmaError;
                } else {
                    AbVersion manifest(std::move(*plain));
                    if (!manifest.Parsed()) why = manifest.ParseError();
                    else if (manifest.fileMD5DataList.ContainsKey(ConstTable::VersionFile))
                        // A download of it would overwrite the device's manifest.
                        why = "the server manifest lists " + ConstTable::VersionFile + " as content";
                    std::unordered_map<std::string, VeltoEngine::Sha256Digest> digests;
                    if (why.empty() && sig) {
                        // Every file must come with its signed digest.
                        digests = sig->FileMap();
                        for (const auto& [name, entry] : manifest.fileMD5DataList)
                            if (!digests.count(name)) {
                                why = "refused: the signature has no SHA-256 for " + name;
                                break;
                            }
                        if (why.empty() && digests.size() != manifest.fileMD5DataList.size())
                            why = "refused: the signature lists files the manifest does not";
                    }
                    if (why.empty()) {
                        if (Initialize* init = InitializeScene.get()) init->WaitNetConnect(false);
                        serverAbVersion = std::move(manifest);
                        serverDigests_ = std::move(digests);
                        if (sig) DebugInfo::Log("server manifest signed with key " + sig->keyId, LogLevel::Normal);
                        DebugInfo::Log("Download serverabversion OK", LogLevel::Normal);
                        co_return;
                    }
                }
            }
        }
        // A manifest that cannot be unpacked or read is retried like a
        // failed request: the server may be mid-deployment.
        DebugInfo::Log("[Download]:LoadServerABVersion failed: " + why, LogLevel::Error);
        bool goOn = false;
        co_await NetworkErrorPause(&goOn);
        if (!goOn || generation != generation_) co_return;
    }
}

engine::Task DownloadService::LoadAPPABVersion() {
    const std::string url = Initialize::StreamingAssetsPath() + ConstTable::VersionFile;
    std::vector<uint8_t> bytes;
    std::string error;
    // The packaged copy is read from inside the package, not over the network.
    if (!engine::ReadAllBytes(url, bytes, &error)) DebugInfo::Log("LoadAPPABVersion: " + error, LogLevel::Warining);
    DebugInfo::Log("LoadAPPABVersion path.." + url + " loadLength " + std::to_string(bytes.size()), LogLevel::Normal);
    appAbVersion = bytes.empty() ? AbVersion() : AbVersion(std::move(bytes));
    co_await engine::NextFrame{};
}

engine::Task DownloadService::LoadLocalABVersion() {
    const std::string path = LocalManifestPath();
    DebugInfo::Log("LoadLocalVersion path.." + path, LogLevel::Normal);
    // What a process cut off while it wrote the manifest left beside it.
    engine::RemoveStaleTemporaries(path);
    if (engine::FileExists(path)) {
        localAbVersion = AbVersion(std::filesystem::path(path));
        for (const std::string& name : reCalcM55list)
            localAbVersion.ReCalcMD5(name, ResourceManager::WriteablePath());
    }
    co_await engine::NextFrame{};
}

engine::Task DownloadService::CheckABVersion() {
    updateType = UpdateType::None;
    downloadList.clear();
    updateSize = 0;
    co_await LoadServerABVersion();
    DebugInfo::Log("LoadServerABVersion..", LogLevel::Normal);
    DebugInfo::Log("ServerABVersion.." + Versions(serverAbVersion), LogLevel::Normal);
    co_await LoadAPPABVersion();
    DebugInfo::Log("LoadAPPABVersion.." + Versions(appAbVersion), LogLevel::Normal);
    co_await LoadLocalABVersion();
    DebugInfo::Log("LoadLocalABVersion.." + Versions(localAbVersion), LogLevel::Normal);

    if (appAbVersion > localAbVersion || serverAbVersion > localAbVersion) {
        DebugInfo::Log("serverAbVersion count:" + std::to_string(serverAbVersion.fileMD5DataList.size()),
                       LogLevel::Normal);
        DebugInfo::Log("localAbVersion count:" + std::to_string(localAbVersion.fileMD5DataList.size()),
                       LogLevel::Normal);
        DebugInfo::Log("appAbVersion count:" + std::to_string(appAbVersion.fileMD5DataList.size()), LogLevel::Normal);
        const AbVersion* source = &appAbVersion;
        if (serverAbVersion > appAbVersion) {
            DebugInfo::Log("服务器的比较新", LogLevel::Normal);
            updateType = UpdateType::Server;
            source = &serverAbVersion;
        } else {
            DebugInfo::Log("app包里面的比较新", LogLevel::Normal);
            updateType = UpdateType::Local;
        }
        uint64_t total = 0;
        downloadList = VeltoEngine::VersionGenerator::Instance.GetVersionDiff(*source, localAbVersion, total);
        updateSize = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
    } else {
        DebugInfo::Log("UpdateType.None", LogLevel::Normal);
    }
    // A version this device rolled back from is no update until the
    // server offers another.
    const uint32_t refused = Rollback().RefusedVersion();
    if (updateType == UpdateType::Server && refused != 0 && serverAbVersion.ResourceVersion == refused) {
        DebugInfo::Log("server content version " + std::to_string(refused) +
                           " failed to boot on this device and was rolled back; it is not taken again",
                       LogLevel::Warining);
        updateType = UpdateType::None;
        downloadList.clear();
        updateSize = 0;
    }
    ConstTable::showVersion = localAbVersion.ResourceVersion;
    // Nothing left to fetch from a newer server: an update cut off after
    // its last file was recorded (or a set that only dropped files). The
    // device holds the server's set, so it takes the server's version now;
    // the start-up downloads nothing and would leave it behind for good.
    if (updateType == UpdateType::Server && downloadList.empty()) {
        DebugInfo::Log("nothing left to fetch: the device is on version " +
                           std::to_string(serverAbVersion.ResourceVersion),
                       LogLevel::Normal);
        localAbVersion.ResourceVersion = serverAbVersion.ResourceVersion;
        PersistLocal();
    }
    co_await engine::NextFrame{};
}

engine::Task DownloadService::DownloadAB() {
    const uint64_t generation = generation_;
    const VeltoEngine::UpdateSettings settings = VeltoEngine::GetUpdateSettings();
    ResourceManager* rm = ResourceManager::Instance();
    const std::string base = (rm ? rm->Config.BaseHttpURL : std::string()) + ConstTable::VersionFilePath() +
                             std::to_string(serverAbVersion.ResourceVersion) + "/";

    // Room for everything before the first byte, not a failure half-way.
    uint64_t total = 0;
    for (const auto& [key, entry] : downloadList) total += entry.size;
    uint64_t free = 0;
    std::string why;
    if (engine::Storage::FreeSpace(free, &why) && free < total + settings.freeSpaceReserve) {
        co_await StopWith(Initialize::kInstallError, "[Download]:not enough space: " + std::to_string(free) +
                                                         " bytes free, the update needs " + std::to_string(total) +
                                                         " and a reserve of " +
                                                         std::to_string(settings.freeSpaceReserve));
        co_return;
    }

    // Recorded installs reach the disk from here, off the main thread.
    VeltoEngine::ManifestWriter recorder(LocalManifestPath());
    // The focus-loss write would put back entries this update has taken out.
    struct Recording {
        bool& flag;
        explicit Recording(bool& f) : flag(f) { flag = true; }
        ~Recording() { flag = false; }
    } recording(recording_);
    // The pool before the downloads, so it outlives the ones it runs.
    VeltoEngine::DownloadPool pool(settings.downloadConcurrency);
    // Checked files reach the disk here, while the workers go on with the
    // next ones.
    VeltoEngine::DownloadPool syncer(settings.downloadConcurrency);
    std::deque<ContentJob> jobs;
    for (const auto& [key, entry] : downloadList) {
        std::string target;
        if (!AbVersion::IsValidKey(key) || key == ConstTable::VersionFile ||
            !engine::Storage::DataPath(key, target, &why)) {
            co_await StopWith(Initialize::kInstallError, "[Download]:refusing the content key \"" + key + "\"");
            co_return;
        }
        ContentJob job;
        job.key = key;
        job.entry = entry;
        job.url = base + EscapeKey(key);
        std::string policy;
        if (!VeltoEngine::CheckResourceUrl(job.url, &policy)) {
            co_await StopWith(Initialize::kStartupError, "[Download]:" + policy);
            co_return;
        }
        job.target = target;
        // A staging file left by an update that was cut off is stale.
        engine::DeleteFile(ContentUnpacker::StagingPathFor(target).string());
        jobs.push_back(std::move(job));
    }
    // What the disk is told while files go in: the local manifest without
    // the files still to come. A file leaves the record before anything
    // replaces it and comes back once it is in, so a stop between a rename
    // and the record after it leaves no entry that the disk contradicts.
    AbVersion record;
    record.ResourceVersion = localAbVersion.ResourceVersion;
    record.CodeVersion = localAbVersion.CodeVersion;
    record.APPSize = localAbVersion.APPSize;
    bool leaving = false;
    for (const auto& [key, entry] : localAbVersion.fileMD5DataList) {
        if (downloadList.ContainsKey(key)) leaving = true;
        else record.fileMD5DataList.Add(key, entry);
    }
    if (leaving) {
        if (auto bytes = record.ToBytes()) recorder.Submit(std::move(*bytes));
    }
    const bool stallLimited = settings.stallSeconds > 0;
    auto start = [&pool, stallLimited](ContentJob& job, bool front) {
        job.failed = false;
        job.counted = 0;
        job.sync.reset();
        job.download.reset();
        job.unpacker = std::make_shared<ContentUnpacker>(job.target, job.entry);
        WiseDownload::Options options;
        options.consumer = job.unpacker;
        options.pool = &pool;
        options.queueFirst = front;
        options.pauseOnError = true;
        // A large file on a slow link may take long; what fails it is a
        // stall (the update settings' limit), not a total time.
        if (stallLimited) options.limits.timeoutSeconds = 0.0;
        job.download = std::make_unique<WiseDownload>(job.url, std::move(options));
    };
    for (auto& job : jobs) start(job, false);
    // Before a dialog that ends everything: nothing more runs or lands, and
    // no staging file stays behind (the user's answer ends the process).
    auto halt = [&] {
        pool.SetPaused(true);
        for (auto& job : jobs)
            if (job.download) job.download->Cancel();
        for (auto& job : jobs) {
            job.download.reset();                       // its worker lets go first
            if (job.sync) job.sync->done.wait(false);  // a sync under way is short
            job.unpacker.reset();
        }
        recorder.Wait();  // what was installed is recorded, if the disk lets it
    };
    // Nothing is replaced before the files to come have left the record.
    engine::Until recordReady([&recorder] { return recorder.Idle(); });
    co_await recordReady;
    if (generation != generation_) co_return;
    if (!recorder.Error().empty()) {
        halt();
        co_await StopWith(Initialize::kInstallError, "[Download]:cannot record the update: " + recorder.Error());
        co_return;
    }

    const uint32_t filesTotal = static_cast<uint32_t>(jobs.size());
    VeltoEngine::DownloadProgress shown;
    shown.bytesTotal = total;
    shown.filesTotal = filesTotal;
    const double startedAt = RealSeconds();
    double lastReport = -1.0;
    auto report = [&](bool finished) {
        const double now = RealSeconds();
        if (!finished && now - lastReport < kProgressReportSeconds) return;
        lastReport = now;
        shown.finished = finished;
        shown.bytesPerSecond = now > startedAt ? double(shown.bytesDone) / (now - startedAt) : 0.0;
        if (auto* presenter = Initialize::Presenter()) presenter->OnDownloadProgress(shown);
    };

    bool dialogOpen = false;
    double retryAt = -1.0;
    engine::Ref<Initialize> boot = InitializeScene;
    while (!jobs.empty()) {
        if (generation != generation_) co_return;
        rm = ResourceManager::Instance();
        bool installed = false;
        for (auto it = jobs.begin(); it != jobs.end();) {
            ContentJob& job = *it;
            if (job.failed) {
                ++it;
                continue;
            }
            // Progress in unpacked bytes, the units of the total.
            const uint32_t now = static_cast<uint32_t>(std::min<uint64_t>(job.unpacker->Produced(), job.entry.size));
            if (now > job.counted) {
                if (rm) rm->SetSystemLoadingState(LoadingState::DownloadingFile, job.key, now - job.counted, 0);
                shown.bytesDone += now - job.counted;
                job.counted = now;
            }
            if (!job.download->IsDone()) {
                ++it;
                continue;
            }
            if (!job.download->IsError()) {
                if (!job.sync) {
                    job.sync = std::make_shared<SyncState>();
                    syncer.Post([unpacker = job.unpacker, state = job.sync](bool cancelled) {
                        if (!cancelled) state->ok = unpacker->Sync(state->error);
                        state->done.store(true, std::memory_order_release);
                        state->done.notify_all();
                    });
                }
                if (!job.sync->done.load(std::memory_order_acquire)) {
                    ++it;
                    continue;
                }
                if (!job.sync->ok || !job.unpacker->Install(why)) {
                    if (!job.sync->ok) why = job.sync->error;
                    halt();
                    co_await StopWith(Initialize::kInstallError, "[Download]:" + why);
                    co_return;
                }
                if (Initialize* init = boot.get()) init->WaitNetConnect(false);
                // Every byte of the file counts, also those after the last poll.
                if (job.entry.size > job.counted) {
                    if (rm)
                        rm->SetSystemLoadingState(LoadingState::DownloadingFile, job.key, job.entry.size - job.counted,
                                                  0);
                    shown.bytesDone += job.entry.size - job.counted;
                }
                AbFileVersionData recorded = job.entry;
                recorded.downloaded = 1;
                localAbVersion.UpdateFileVersion(job.key, recorded);
                record.UpdateFileVersion(job.key, recorded);
                ++shown.filesDone;
                installed = true;
                it = jobs.erase(it);
                continue;
            }
            if (job.unpacker->StorageError()) {
                why = "[Download]:" + job.key + ": " + job.download->Error();
                halt();
                co_await StopWith(Initialize::kInstallError, why);
                co_return;
            }
            // A failed transfer, or content that did not check out: retried.
            DebugInfo::Log("[Download]:DownloadAB IsError! " + job.url + " (" + job.download->Error() + ")",
                           LogLevel::Error);
            job.failed = true;
            ++it;
        }
        // Recorded as soon as it is on disk, the old resource version kept,
        // so a cut-off update resumes from here.
        std::string recordError = recorder.Error();
        if (installed) {
            if (auto bytes = record.ToBytes()) recorder.Submit(std::move(*bytes));
            else recordError = "the local manifest cannot be encoded";
        }
        if (!recordError.empty()) {
            halt();
            co_await StopWith(Initialize::kInstallError, "[Download]:cannot record the installed files: " + recordError);
            co_return;
        }
        report(false);

        const bool anyFailed = std::any_of(jobs.begin(), jobs.end(), [](const ContentJob& j) { return j.failed; });
        if (anyFailed && !dialogOpen && retryAt < 0) {
            Initialize* init = boot.get();
            if (!init) {
                DebugInfo::Log("[Download]:no start-up to report to; the download stops", LogLevel::Error);
                co_return;
            }
            // Nothing new starts while the user looks at the error.
            pool.SetPaused(true);
            init->ShowDownloadInfo(Initialize::kNetworkError);
            dialogOpen = true;
        }
        if (dialogOpen) {
            Initialize* init = boot.get();
            if (!init) co_return;
            if (init->ComfirmDownloadOk) {
                dialogOpen = false;
                for (auto& job : jobs) {
                    if (!job.failed || job.counted == 0) continue;
                    if (rm) rm->SetSystemLoadingState3(LoadingState::DownloadingFile, job.key, job.counted, 0);
                    shown.bytesDone -= job.counted;
                    job.counted = 0;
                }
                init->WaitNetConnect(true);
                retryAt = engine::Time().time + ConstTable::InitializeDownloadTimeOut;
            }
        }
        if (retryAt >= 0 && engine::Time().time >= retryAt) {
            retryAt = -1.0;
            // Failed files go before those not yet started, in list order.
            for (auto it = jobs.rbegin(); it != jobs.rend(); ++it)
                if (it->failed) start(*it, true);
            pool.SetPaused(false);
        }
        if (!jobs.empty()) co_await engine::NextFrame{};
    }

    localAbVersion.ResourceVersion = serverAbVersion.ResourceVersion;
    if (auto bytes = localAbVersion.ToBytes()) recorder.Submit(std::move(*bytes));
    // A named awaiter (see NetworkErrorPause).
    engine::Until written([&recorder] { return recorder.Idle(); });
    co_await written;
    report(true);
    if (!recorder.Error().empty())
        co_await StopWith(Initialize::kInstallError, "[Download]:cannot record the new version: " + recorder.Error());
}
