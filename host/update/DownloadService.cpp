/*
 * Brings the device's content up to the version the server offers. DownloadConfig loads the
 * configuration that names the servers, CheckABVersion compares the server, packaged and local
 * manifests and leaves the update type and file list in members, and DownloadAB fetches and
 * records those files. They have to run in that order, because each reads what the one before
 * stored. Failures that a retry may cure go through NetworkErrorPause, final ones through
 * StopWith. Long waits are followed by a comparison of generation_, which OnTerminate raises to
 * end tasks still under way.
 */
#include "host/update/DownloadService.h"

#include <algorithm>
#include <cctype>
#include <chrono>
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
#include "host/update/SignatureCheck.h"
#include "host/update/UpdateJobs.h"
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
// At most four progress reports a second; the finishing report ignores this limit.
constexpr double kProgressReportSeconds = 0.25;

std::string Versions(const AbVersion& v) {
    return std::to_string(v.ResourceVersion) + " CodeVersion.." + std::to_string(v.CodeVersion);
}

engine::HttpRequest NoCacheGet(const std::string& url, uint64_t maxBytes) {
    auto request = engine::HttpRequest::Get(url);
    // Straight from the origin: a cache between us and the server must not
    // hand out an older manifest or configuration.
    request.headers.Add("Cache-Control", "no-cache");
    // The HTTP/1.0 counterpart of Cache-Control, for older proxies.
    request.headers.Add("Pragma", "no-cache");
    request.maxBodyBytes = maxBytes;
    request.redirectCheck = &VeltoEngine::CheckResourceRedirect;
    return request;
}

// Why a fetch gave nothing usable, or empty when it did.
std::string FetchProblem(const engine::HttpResponse& reply) {
    // The order matters: without a reply the status means nothing, and a good status still does
    // not count when the address that finally answered breaks the URL rule.
    if (!reply.error.empty()) return reply.error;
    if (!reply.Ok()) return "HTTP " + std::to_string(reply.status);
    std::string why;
    if (!reply.effectiveUrl.empty() && !VeltoEngine::CheckResourceUrl(reply.effectiveUrl, &why))
        return "redirected: " + why;
    return {};
}

// Each path segment escaped, the separators kept.
std::string EscapeKey(const std::string& key) {
    // Splits at each slash and escapes the pieces alone, so "ui/a b.ab" becomes the escaped "ui",
    // a plain slash and the escaped "a b.ab". Empty segments stay, so a doubled or trailing slash
    // survives.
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

// A steady clock, so setting the device's time cannot make an interval negative. Only differences
// between two values mean anything.
double RealSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Null stands for a packaged manifest that lists no files. Otherwise the pointer leads into
// appAbVersion itself, so a later LoadAPPABVersion changes what the holder sees.
const VeltoEngine::AbFileVersionMap* DownloadService::appAbFileList() const {
    return appAbVersion.fileMD5DataList.empty() ? nullptr : &appAbVersion.fileMD5DataList;
}

std::string DownloadService::LocalManifestPath() const {
    return ResourceManager::WriteablePath() + ConstTable::VersionFile;
}

// The package size is part of the name, so a package of another size gets its own file and cannot
// be mistaken for one saved earlier.
std::string DownloadService::APKSavePath() const {
    return ResourceManager::WriteablePath() + ConstTable::AndroidAPKName + std::to_string(ServerAPKSize());
}

bool DownloadService::IsFileDownloadedFromServer(const std::string& file) const {
    if (localAbVersion.fileMD5DataList.empty()) return false;
    // The lookup is by lower-case key: "UI/Main.ab" is searched as "ui/main.ab". The lambda takes
    // an unsigned char because tolower is undefined for negative values.
    std::string key = file;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    const AbFileVersionData* entry = localAbVersion.fileMD5DataList.Find(key);
    return entry && entry->downloaded == 1;
}

// Stores the key as given, so it must already be lower case for IsFileDownloadedFromServer to find
// it.
void DownloadService::MarkDownloadedForTest(const std::string& key) {
    AbFileVersionData entry;
    entry.downloaded = 1;
    localAbVersion.fileMD5DataList.Set(key, entry);
}

// Replaces the record in memory with the one on disk; changes that were not persisted are lost.
void DownloadService::ReloadLocalABVersion() {
    localAbVersion = AbVersion(std::filesystem::path(LocalManifestPath()));
}

VeltoEngine::ContentRollback DownloadService::Rollback() const {
    return VeltoEngine::ContentRollback(ResourceManager::WriteablePath());
}

void DownloadService::ContentBooted() { Rollback().Booted(); }

// Logs a failed write itself, so a caller that can go on without the file may ignore the result.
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

// A task that started under generation 3 and finds 4 after a wait ends there. Clearing
// InitializeScene is not enough for that: NetworkErrorPause holds its own copy of the reference,
// so its callers compare the generation as well as goOn.
void DownloadService::OnTerminate() {
    ++generation_;
    InitializeScene = nullptr;
}

// Shows the error, waits for the user's answer and then for InitializeDownloadTimeOut seconds
// more, so that the caller can simply loop and try again. goOn comes back false when the start-up
// object was missing at the beginning or disappeared during either wait.
engine::Task DownloadService::NetworkErrorPause(bool* goOn, int mode, std::string detail) {
    engine::Ref<Initialize> boot = InitializeScene;
    Initialize* init = boot.get();
    *goOn = init != nullptr;
    if (!init) {
        DebugInfo::Log("no start-up to report the failure to; the download stops", LogLevel::Error);
        co_return;
    }
    init->ShowDownloadInfo(mode, detail);
    // A named awaiter: GCC 12 destroys the captures of a lambda temporary in
    // a co_await expression twice.
    engine::Until answered([boot] {
        // Looked up again on each poll, since the object may go away while the dialog is open; its
        // absence ends the wait just as the button does.
        Initialize* i = boot.get();
        return !i || i->ComfirmDownloadOk;
    });
    co_await answered;
    // The raw pointer from before the wait may be stale, so it is taken from the reference again
    // before use.
    if (!(init = boot.get())) {
        *goOn = false;
        co_return;
    }
    init->WaitNetConnect(true);
    co_await engine::WaitSeconds{ConstTable::InitializeDownloadTimeOut};
    *goOn = boot.get() != nullptr;
}

// With a start-up object present this never returns, as the condition it waits for stays false; a
// co_return after it is reached only when there is none and the reason was just logged. The
// caller's locals stay alive behind the dialog, so running jobs must be halted before this is
// awaited.
engine::Task DownloadService::StopWith(int mode, std::string why) {
    Initialize* init = InitializeScene.get();
    if (!init) DebugInfo::Log(why, LogLevel::Error);
    if (init) {
        init->ShowDownloadInfo(mode, why);
        // The dialog's button ends the application; nothing goes on here.
        co_await engine::Until([] { return false; });
    }
}

// Success is judged by an empty error text, not by the key. The key may be empty with ok true, and
// the callers then leave out the signature step.
engine::Task DownloadService::LoadTrustKey(std::optional<VeltoEngine::TrustKey>* key, bool* ok) {
    std::string why;
    *key = VeltoEngine::TrustKey::Configured(&why);
    *ok = why.empty();
    if (!*ok) co_await StopWith(Initialize::kStartupError, "[Download]:the trust key does not read: " + why);
}

// Fetches the signature that belongs to url and checks bytes against it. An empty why means
// accepted, with sig filled in. Otherwise refused tells the two kinds of failure apart: true for
// content that is turned down, false for a signature request that merely failed. The callers
// choose their dialog by it.
engine::Task DownloadService::CheckSigned(std::string url, const char* kind, VeltoEngine::TrustKey key,
                                          std::vector<uint8_t>* bytes, std::string* why, bool* refused,
                                          std::optional<VeltoEngine::SignatureFile>* sig) {
    const std::string sigUrl = VeltoEngine::SignatureCheck::UrlFor(url);
    engine::HttpCall call = engine::Http().Start(NoCacheGet(sigUrl, VeltoEngine::SignatureFile::kMaxBytes));
    engine::HttpResponse reply = co_await call;
    *why = FetchProblem(reply);
    *refused = false;
    if (!why->empty()) {
        *refused = VeltoEngine::SignatureCheck::AnsweredUnsigned(reply.status, reply.error);
        *why = "no signature (" + sigUrl + ": " + *why + ")";
        co_return;
    }
    *refused = true;  // whatever fails from here is the file's
    // The body is moved into the check and handed back by TakeBytes, so the caller's buffer must
    // not be read until this task has ended. When the signature could not be fetched, the buffer
    // is never touched.
    VeltoEngine::SignatureCheck check(std::move(*bytes), std::move(reply.body), kind, std::move(key));
    // A named awaiter (see NetworkErrorPause).
    engine::Until checked([&check] { return check.Done(); });
    co_await checked;
    *bytes = check.TakeBytes();
    // On success why is still empty from the fetch, but refused is still true; that is why both
    // callers reset their flag when why is empty.
    if (check.Result()) *sig = check.Result();
    else *why = check.Error();
}

// Repeats until a configuration is loaded and its servers are accepted. It ends without one when
// the trust key does not read, a server is refused, the generation changes or the start-up object
// is gone.
engine::Task DownloadService::DownloadConfig() {
    const uint64_t generation = generation_;
    std::optional<VeltoEngine::TrustKey> key;
    bool keyOk = false;
    co_await LoadTrustKey(&key, &keyOk);
    if (!keyOk) co_return;
    std::mt19937 rng{std::random_device{}()};
    // Drawn anew for each attempt, so a cache that ignores the no-cache headers but goes by the
    // full URL still sees an address it is unlikely to hold.
    std::uniform_int_distribution<int32_t> cacheBreaker(0, 2147483646);
    const std::string suffix = ConstTable::VersionFilePath() + ConstTable::VersionFile;
    for (;;) {
        const std::string url =
            ConstTable::PortalURL() + ConstTable::ConfigFile + "?ver=" + std::to_string(cacheBreaker(rng));
        std::string why;
        if (!VeltoEngine::CheckResourceUrl(url, &why)) {
            co_await StopWith(Initialize::kServerRefused, "the resource server URL is refused: " + why);
            co_return;
        }
        DebugInfo::Log("Begin to Download Config" + url, LogLevel::Normal);
        engine::HttpCall call = engine::Http().Start(NoCacheGet(url, kMaxManifestBytes));
        engine::HttpResponse reply = co_await call;
        if (generation != generation_) co_return;
        why = FetchProblem(reply);
        bool refusedBySignature = false;
        // Comes before LoadConfig, so that with a key configured no unverified byte reaches the
        // parser.
        if (why.empty() && key) {
            std::optional<VeltoEngine::SignatureFile> sig;
            co_await CheckSigned(url, VeltoEngine::SignatureFile::kConfig, *key, &reply.body, &why,
                                 &refusedBySignature, &sig);
            if (generation != generation_) co_return;
            if (!why.empty()) why = "refused: " + why;
            else refusedBySignature = false;
        }
        // A missing manager is treated like a file that does not load. From here on an empty why
        // therefore also means that rm is not null, which the server checks below rely on.
        ResourceManager* rm = ResourceManager::Instance();
        if (why.empty() && !(rm && rm->Config.LoadConfig(std::span<const uint8_t>(reply.body), suffix)))
            why = "the reply is not the configuration file";
        // The configuration names the servers that everything after it
        // comes from: the same rule holds for them.
        // No retry cures a refusal: the start-up ends with a dialog that says so.
        if (VeltoEngine::IsRefusal(reply)) {
            co_await StopWith(Initialize::kServerRefused, "the configuration server is refused: " + why);
            co_return;
        }
        std::string refused;
        if (why.empty()) {
            if (!VeltoEngine::CheckResourceUrl(rm->Config.BaseHttpURL, &refused))
                refused = "BaseUrl: " + refused;
            else if (!VeltoEngine::CheckResourceUrl(rm->Config.ServerVersionFileURL, &refused))
                refused = "ServerVersionFileURL: " + refused;
        }
        // Kept apart from why because the file itself arrived and loaded; asking again would bring
        // the same server names, so this ends the start-up and does not retry.
        if (!refused.empty()) {
            co_await StopWith(Initialize::kServerRefused, "the configuration names a refused server: " + refused);
            co_return;
        }
        if (why.empty()) {
            if (Initialize* init = InitializeScene.get()) init->WaitNetConnect(false);
            co_await engine::NextFrame{};
            co_return;
        }
        DebugInfo::Log("[Download]:DownloadConfig failed: " + why, LogLevel::Error);
        bool goOn = false;
        // Only a signature refusal shows its reason in the dialog; for other failures the reason
        // goes to the log alone.
        if (refusedBySignature) co_await NetworkErrorPause(&goOn, Initialize::kContentCheckFailed, "config.xml " + why);
        else co_await NetworkErrorPause(&goOn, Initialize::kNetworkError, std::string());
        if (!goOn || generation != generation_) co_return;
    }
}

// Each stage runs only while why is empty: address, fetch, signature, unpacking, parsing, reserved
// names, digests. The first failure is thus the one reported, and serverAbVersion is replaced only
// after all of them have passed, so a failed attempt leaves the earlier manifest in place.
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
        bool refusedBySignature = false;
        if (VeltoEngine::CheckResourceUrl(url, &why)) {
            engine::HttpCall call = engine::Http().Start(NoCacheGet(url, kMaxManifestBytes));
            engine::HttpResponse reply = co_await call;
            if (generation != generation_) co_return;
            why = FetchProblem(reply);
            std::optional<VeltoEngine::SignatureFile> sig;
            if (why.empty() && key) {
                // The bytes as served, before anything reads them.
                co_await CheckSigned(url, VeltoEngine::SignatureFile::kManifest, *key, &reply.body, &why,
                                     &refusedBySignature, &sig);
                if (generation != generation_) co_return;
                if (!why.empty()) why = "refused: " + why;
                else refusedBySignature = false;
            }
            if (why.empty()) {
                std::string lzmaError;
                // The signature covers the packed bytes, so unpacking has to come after the check
                // above.
                auto plain = VeltoEngine::LZMAUtility::DecompressToStream(reply.body, reply.body.size(), 0, &lzmaError);
                if (!plain) {
                    why = "cannot unpack the server manifest: " + lzmaError;
                } else {
                    AbVersion manifest(std::move(*plain));
                    if (!manifest.Parsed()) why = manifest.ParseError();
                    else
                        // A download of one would overwrite the device's
                        // manifest or its roll-back copies.
                        for (const auto& [name, entry] : manifest.fileMD5DataList)
                            if (VeltoEngine::ContentRollback::IsReservedKey(name)) {
                                why = "the server manifest lists " + name + ", a name of the host's own, as content";
                                break;
                            }
                    std::unordered_map<std::string, VeltoEngine::Sha256Digest> digests;
                    if (why.empty() && sig) {
                        // Every file must come with its signed digest.
                        digests = sig->FileMap();
                        // Together with the size comparison below this proves that both sides list
                        // the same names. The loop finds a file without a digest; the sizes find
                        // the reverse. With a and b in the manifest and a, b and c signed, the
                        // loop passes and 2 against 3 refuses.
                        for (const auto& [name, entry] : manifest.fileMD5DataList)
                            if (!digests.count(name)) {
                                why = "refused: the signature has no SHA-256 for " + name;
                                break;
                            }
                        if (why.empty() && digests.size() != manifest.fileMD5DataList.size())
                            why = "refused: the signature lists files the manifest does not";
                        // Makes a digest mismatch show the content dialog and not the network one.
                        refusedBySignature = !why.empty();
                    }
                    if (why.empty()) {
                        if (Initialize* init = InitializeScene.get()) init->WaitNetConnect(false);
                        // Manifest and digests are replaced together, so PlanJobs never pairs
                        // files of one version with digests of another. Without a key the digest
                        // map is empty.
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
        if (refusedBySignature)
            co_await NetworkErrorPause(&goOn, Initialize::kContentCheckFailed, "the server manifest " + why);
        else co_await NetworkErrorPause(&goOn, Initialize::kNetworkError, std::string());
        if (!goOn || generation != generation_) co_return;
    }
}

// A packaged manifest that cannot be read is only a warning: the version becomes a default
// AbVersion and the comparison goes on with that.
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

// With no manifest on disk localAbVersion keeps what it held. CheckABVersion calls this last of
// the three loads and compares right afterwards.
engine::Task DownloadService::LoadLocalABVersion() {
    const std::string path = LocalManifestPath();
    DebugInfo::Log("LoadLocalVersion path.." + path, LogLevel::Normal);
    // What a process cut off while it wrote the manifest left beside it.
    engine::RemoveStaleTemporaries(path);
    if (engine::FileExists(path)) {
        localAbVersion = AbVersion(std::filesystem::path(path));
        // Refreshes the listed entries against the writable folder before the comparison, so that
        // it does not rest on the recorded values for them.
        for (const std::string& name : reCalcM55list)
            localAbVersion.ReCalcMD5(name, ResourceManager::WriteablePath());
    }
    co_await engine::NextFrame{};
}

engine::Task DownloadService::CheckABVersion() {
    // Cleared first, so a repeated check does not carry over the list of the one before.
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
        // The newer of the packaged and server sets is the one compared with the device, and a tie
        // goes to the package. Taking versions as plain numbers: package 10, server 12, device 11
        // gives Server; package 12, server 12, device 11 gives Local.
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
        // The sum is kept in 64 bits and capped for the 32-bit field: 5,000,000,000 bytes are
        // stored as 4,294,967,295 and do not wrap to a small number.
        updateSize = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
    } else {
        DebugInfo::Log("UpdateType.None", LogLevel::Normal);
    }
    // A version this device rolled back from is no update until the
    // server offers another.
    const uint32_t refused = Rollback().RefusedVersion();
    // Zero means that no version was refused. If 12 was rolled back, an offer of 12 is dropped and
    // 13 goes through; an update from the package is not affected.
    if (updateType == UpdateType::Server && refused != 0 && serverAbVersion.ResourceVersion == refused) {
        DebugInfo::Log("server content version " + std::to_string(refused) +
                           " failed to boot on this device and was rolled back; it is not taken again",
                       LogLevel::Warining);
        // The type must be reset together with the list. Left at Server with an empty list, the
        // step below would take it for a completed update and record the refused version as the
        // device's own.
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

// The update reads like its steps: plan a job per file, take the files to
// come out of the device's record, run the jobs until every file is in, and
// commit the server's version. A step that cannot go on has shown its dialog.
engine::Task DownloadService::DownloadAB() {
    const uint64_t generation = generation_;
    const VeltoEngine::UpdateSettings settings = VeltoEngine::GetUpdateSettings();
    // The focus-loss write would put back entries this update has taken out.
    struct Recording {
        bool& flag;
        explicit Recording(bool& f) : flag(f) { flag = true; }
        // Runs on every way out, early co_return and destruction of the task included, so
        // focus-loss writes cannot stay blocked.
        ~Recording() { flag = false; }
    } recording(recording_);
    // Lives in this task's frame and is passed to the steps by reference; that holds because each
    // step is awaited before the next begins.
    VeltoEngine::UpdateJobs run(settings, LocalManifestPath());
    // The first three steps clear this on entry and set it only at their very end, so a step that
    // leaves early for whatever reason also ends the update.
    bool ok = false;
    co_await PlanJobs(run, settings, &ok);
    if (!ok) co_return;
    co_await TakeLeavingFilesOutOfRecord(run, generation, &ok);
    if (!ok) co_return;
    co_await RunJobs(run, generation, &ok);
    if (!ok) co_return;
    co_await CommitVersion(run);
}

// Prepares all jobs before the first one starts. One bad key or address stops the whole update
// while the installed content is still untouched.
engine::Task DownloadService::PlanJobs(VeltoEngine::UpdateJobs& run, const VeltoEngine::UpdateSettings& settings,
                                       bool* ok) {
    *ok = false;
    ResourceManager* rm = ResourceManager::Instance();
    // Files lie in a folder named after the server's version: for version 12 the key "ui/a.ab" is
    // fetched from a path ending in "12/ui/a.ab".
    const std::string base = (rm ? rm->Config.BaseHttpURL : std::string()) + ConstTable::VersionFilePath() +
                             std::to_string(serverAbVersion.ResourceVersion) + "/";
    // Room for everything before the first byte, not a failure half-way.
    uint64_t total = 0;
    for (const auto& [key, entry] : downloadList) total += entry.size;
    // Nothing the update replaces frees its space: the old copies stay for
    // a roll-back until the new set has booted.
    uint64_t kept = 0;
    // This sum only serves the message below. The old copies already occupy their space, so they
    // are not part of the free figure and need not be added to the demand.
    for (const auto& [key, entry] : downloadList) {
        uint64_t size = 0;
        if (AbVersion::IsValidKey(key) && engine::GetFileSize(ResourceManager::WriteablePath() + key, size))
            kept += size;
    }
    uint64_t free = 0;
    std::string why;
    // If the free space cannot be determined, the update goes ahead without this check. Otherwise
    // 300 MB of files and a reserve of 50 MB need 350 MB free, and 349 MB stops here.
    if (engine::Storage::FreeSpace(free, &why) && free < total + settings.freeSpaceReserve) {
        co_await StopWith(Initialize::kInstallError,
                          "[Download]:not enough space: " + std::to_string(free) + " bytes free, the update needs " +
                              std::to_string(total) + " (the " + std::to_string(kept) +
                              " bytes it replaces stay as roll-back copies) and a reserve of " +
                              std::to_string(settings.freeSpaceReserve));
        co_return;
    }
    for (const auto& [key, entry] : downloadList) {
        VeltoEngine::ContentJob job;
        // The key comes from a manifest and becomes a path on the device, so it must be well
        // formed, not one of the host's own names, and resolvable to a data path. The last call
        // also fills job.target, which the staging path below needs.
        if (!AbVersion::IsValidKey(key) || VeltoEngine::ContentRollback::IsReservedKey(key) ||
            !engine::Storage::DataPath(key, job.target, &why)) {
            co_await StopWith(Initialize::kInstallError, "[Download]:refusing the content key \"" + key + "\"");
            co_return;
        }
        job.key = key;
        job.entry = entry;
        job.url = base + EscapeKey(key);
        // Without a signed manifest there is no digest to find and the job's sha256 stays as
        // constructed.
        if (auto it = serverDigests_.find(key); it != serverDigests_.end()) job.sha256 = it->second;
        std::string policy;
        if (!VeltoEngine::CheckResourceUrl(job.url, &policy)) {
            co_await StopWith(Initialize::kStartupError, "[Download]:" + policy);
            co_return;
        }
        // A staging file left by an update that was cut off is stale.
        engine::DeleteFile(ContentUnpacker::StagingPathFor(job.target).string());
        run.Add(std::move(job));
    }
    run.shown().bytesTotal = total;
    run.shown().filesTotal = static_cast<uint32_t>(run.Count());
    *ok = true;
}

// The order protects a cut-off update: first the roll-back copy, then the record without the files
// about to change, then the downloads, then the wait until that record is written. Were files
// replaced earlier, the manifest on disk could still vouch for contents that are gone.
engine::Task DownloadService::TakeLeavingFilesOutOfRecord(VeltoEngine::UpdateJobs& run, uint64_t generation,
                                                          bool* ok) {
    *ok = false;
    // The content as it is, kept until the new set has booted; before
    // anything is taken out of the record or replaced.
    std::string why;
    // An empty run replaces nothing, so it begins no roll-back.
    if (!run.Empty() && !Rollback().BeginUpdate(localAbVersion, serverAbVersion.ResourceVersion, &why)) {
        co_await StopWith(Initialize::kInstallError, "[Download]:cannot keep the content for a roll-back: " + why);
        co_return;
    }
    run.KeepOldCopiesIn(Rollback());
    run.TakeLeavingFilesOutOfRecord(localAbVersion, downloadList);
    // The downloads start at once; nothing is replaced before the files to
    // come have left the record.
    run.StartAll();
    VeltoEngine::ManifestWriter& recorder = run.recorder();
    // The lambda holds a reference into run, which is valid because DownloadAB owns run for longer
    // than this wait.
    engine::Until recordReady([&recorder] { return recorder.Idle(); });
    co_await recordReady;
    if (generation != generation_) co_return;
    if (!recorder.Error().empty()) {
        // The jobs were started above and StopWith does not return while its dialog is up, so they
        // have to be stopped first.
        run.Halt();
        co_await StopWith(Initialize::kInstallError, "[Download]:cannot record the update: " + recorder.Error());
        co_return;
    }
    *ok = true;
}

void DownloadService::ReportProgress(VeltoEngine::UpdateJobs& run, bool finished) {
    const double now = RealSeconds();
    if (!finished && now - lastProgressReport_ < kProgressReportSeconds) return;
    lastProgressReport_ = now;
    VeltoEngine::DownloadProgress& shown = run.shown();
    shown.finished = finished;
    // The average since RunJobs began, not the momentary rate: 30 MB after 10 seconds shows 3 MB a
    // second, even if the last second brought nothing. The comparison avoids dividing by zero.
    shown.bytesPerSecond =
        now > progressStartedAt_ ? double(shown.bytesDone) / (now - progressStartedAt_) : 0.0;
    if (auto* presenter = Initialize::Presenter()) presenter->OnDownloadProgress(shown);
}

// One step of a small state machine that RunJobs calls once per pass; it never waits itself, so
// other jobs are still polled. It goes from idle to an open dialog, then to a delay that ends at
// retry.at, then restarts the failed jobs and is idle again.
DownloadService::RetryStep DownloadService::StepRetryDialog(VeltoEngine::UpdateJobs& run, RetryState& retry) {
    // Further failures while the dialog is open or the delay is running do not open a second
    // dialog.
    if (run.AnyFailed() && !retry.dialogOpen && retry.at < 0) {
        Initialize* init = InitializeScene.get();
        if (!init) {
            DebugInfo::Log("[Download]:no start-up to report to; the download stops", LogLevel::Error);
            return RetryStep::Stop;
        }
        // Nothing new starts while the user looks at the error.
        run.SetPaused(true);
        // Bytes that came and were not the file say so; they are retried all the same.
        if (const VeltoEngine::ContentJob* bad = run.FirstCheckFailed())
            init->ShowDownloadInfo(Initialize::kContentCheckFailed, bad->key + ": " + bad->checkFailure);
        else init->ShowDownloadInfo(Initialize::kNetworkError);
        retry.dialogOpen = true;
    }
    if (retry.dialogOpen) {
        Initialize* init = InitializeScene.get();
        if (!init) return RetryStep::Stop;
        if (init->ComfirmDownloadOk) {
            retry.dialogOpen = false;
            run.TakeBackFailedProgress(ResourceManager::Instance());
            init->WaitNetConnect(true);
            // If the delay were 3 seconds, an answer at engine time 100 would set this to 103. A
            // negative value means that no retry is due.
            retry.at = engine::Time().time + ConstTable::InitializeDownloadTimeOut;
        }
    }
    if (retry.at >= 0 && engine::Time().time >= retry.at) {
        retry.at = -1.0;
        run.RestartFailed();
    }
    return RetryStep::GoOn;
}

// Polls the jobs once a frame until none is left; a run without jobs succeeds at once. When it
// stops early, ok stays false and DownloadAB does not commit the version.
engine::Task DownloadService::RunJobs(VeltoEngine::UpdateJobs& run, uint64_t generation, bool* ok) {
    *ok = false;
    progressStartedAt_ = RealSeconds();
    // Lies far enough back that the first report is not held up by the rate limit.
    lastProgressReport_ = -1.0;
    RetryState retry;
    while (!run.Empty()) {
        if (generation != generation_) co_return;
        const VeltoEngine::UpdateJobs::Poll poll = run.PollJobs(ResourceManager::Instance(), localAbVersion);
        if (poll.installed) {
            if (Initialize* init = InitializeScene.get()) init->WaitNetConnect(false);
        }
        // Recorded as soon as it is on disk, the old resource version kept,
        // so a cut-off update resumes from here.
        const std::string recordError = poll.fatal.empty() ? run.SubmitRecord(poll.installed) : std::string();
        if (!poll.fatal.empty() || !recordError.empty()) {
            run.Halt();
            // Named first: GCC 12 destroys a temporary of a conditional
            // inside a co_await expression twice.
            std::string why = "[Download]:" + poll.fatal;
            if (poll.fatal.empty()) why = "[Download]:cannot record the installed files: " + recordError;
            co_await StopWith(Initialize::kInstallError, std::move(why));
            co_return;
        }
        ReportProgress(run, false);
        if (StepRetryDialog(run, retry) == RetryStep::Stop) co_return;
        // Skipped once the last job is gone, so the commit follows without losing a frame.
        if (!run.Empty()) co_await engine::NextFrame{};
    }
    *ok = true;
}

// Raises the recorded version only now that all files are in. If the device is on 11 and an update
// to 12 is cut off after 40 of 100 files, the record still says 11, so the next check finds the
// server newer and fetches what is left.
engine::Task DownloadService::CommitVersion(VeltoEngine::UpdateJobs& run) {
    localAbVersion.ResourceVersion = serverAbVersion.ResourceVersion;
    VeltoEngine::ManifestWriter& recorder = run.recorder();
    if (auto bytes = localAbVersion.ToBytes()) recorder.Submit(std::move(*bytes));
    // A named awaiter (see NetworkErrorPause).
    engine::Until written([&recorder] { return recorder.Idle(); });
    co_await written;
    // Marked as finished, so it passes the rate limit and the display ends on the final totals. It
    // is sent before the write result is looked at.
    ReportProgress(run, true);
    if (!recorder.Error().empty())
        co_await StopWith(Initialize::kInstallError, "[Download]:cannot record the new version: " + recorder.Error());
}
