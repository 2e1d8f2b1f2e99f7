/*
 * Runs the application from start to restart: OnInit creates the managers in a fixed order, and
 * OnTerminate takes them down with the Lua host unbound first and ended last. In between,
 * DownloadServerList fetches the server list through CopySignedFileToWritable, parses it and keeps
 * it in _ServerList, which the notice text and CheckWhiteList read. A copy reports its outcome in
 * member flags and reason strings, not in a return value, so they must be read before the next
 * copy starts. ReInit puts the teardown off to the end of the frame and then loads the start-up
 * scene.
 */
#include "host/core/GameManager.h"

#include <cmath>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/bundle/AssetBundle.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/files/AtomicFile.h"
#include "engine/files/Files.h"
#include "engine/files/SafePath.h"
#include "engine/http/Http.h"
#include "host/core/ComponentTypes.h"
#include "host/core/ConstTable.h"
#include "host/base/Messenger.h"
#include "host/input/CameraControl.h"
#include "host/input/GestureRecognizer.h"
#include "host/input/TouchDispatcher.h"
#include "host/media/GlideManager.h"
#include "host/media/SoundManager.h"
#include "host/media/VideoManager.h"
#include "host/net/NetWorkManager.h"
#include "host/platform/AndroidAPI.h"
#include "host/platform/CommonConfig.h"
#include "host/base/DebugInfo.h"
#include "host/platform/SdkManager.h"
#include "host/platform/SystemSettings.h"
#include "host/resources/MemoryDataManager.h"
#include "host/resources/ResourceManager.h"
#include "host/scenes/ScenesManager.h"
#include "host/scenes/UIManager.h"
#include "host/script/LuaHost.h"
#include "host/script/ScriptFunction.h"
#include "host/script/SchedulerManager.h"
#include "host/ui/NoticeManager.h"
#include "host/update/DownManager.h"
#include "host/update/DownloadService.h"
#include "host/update/SignatureCheck.h"
#include "host/update/TrustKey.h"
#include "host/update/UpdateSettings.h"

using VeltoEngine::ConstTable;
using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;
using json = nlohmann::json;

namespace {

const ScriptFunction kOnApplicationFocus{"OnApplicationFocus", "whether the application has focus (boolean)",
                                         "the application gained or lost focus"};

// Guards g_ip. Both accessors copy the whole struct under the lock, so no caller holds a reference
// into it.
std::mutex g_ipMutex;
GameManager::IpLookupSettings g_ip;

// The server list is small; a reply far beyond this is not one.
constexpr uint64_t kMaxServerListBytes = uint64_t(4) << 20;

bool IsWebUrl(const std::string& s) { return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0; }

// " ab\r\n" becomes "ab". For a string of spaces only, the first erase gets npos and empties it;
// the second then computes npos + 1, which is 0, and erases nothing more.
std::string Trim(std::string s) {
    const char* space = " \t\r\n\f\v";
    s.erase(0, s.find_first_not_of(space));
    s.erase(s.find_last_not_of(space) + 1);
    return s;
}

// Reads a string field when present; a field of another type is an error.
bool ReadString(const json& j, const char* key, std::string& out, std::string& why) {
    // An absent or null field leaves out as it was and counts as success, so only a wrong type
    // fails.
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    // The comma operator sets the reason and then returns false.
    if (!it->is_string()) return why = std::string(key) + " is not a string", false;
    out = it->get<std::string>();
    return true;
}

// Follows ReadString's rule for absent and null. Strings read before a bad item stay in out, so
// the caller has to drop the whole result on failure, as ParseServerList does.
bool ReadStrings(const json& j, const char* key, std::vector<std::string>& out, std::string& why) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_array()) return why = std::string(key) + " is not an array", false;
    for (const auto& v : *it) {
        if (!v.is_string()) return why = std::string(key) + " holds a value that is not a string", false;
        out.push_back(v.get<std::string>());
    }
    return true;
}

// "scheme://host[:port]" of a URL, and the host alone.
bool SplitOrigin(const std::string& url, std::string& scheme, std::string& host) {
    // With h:80/a after the scheme, hostPort is h:80 and host becomes h. A URL without "://" or
    // with nothing after it fails.
    const size_t colon = url.find("://");
    if (colon == std::string::npos) return false;
    scheme = url.substr(0, colon);
    const size_t start = colon + 3;
    const size_t end = url.find('/', start);
    std::string hostPort = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (hostPort.empty()) return false;
    // Drop a port, keeping an IPv6 literal whole.
    if (hostPort.front() == '[') {
        // "[x]:80" gives "[x]": the brackets stay, so the host can be put straight back into a
        // URL. Cutting at the first colon would split the literal.
        const size_t close = hostPort.find(']');
        host = hostPort.substr(0, close == std::string::npos ? std::string::npos : close + 1);
    } else {
        host = hostPort.substr(0, hostPort.find(':'));
    }
    return !host.empty();
}

}  // namespace

void GameManager::SetIpLookup(IpLookupSettings settings) {
    std::lock_guard<std::mutex> lock(g_ipMutex);
    g_ip = std::move(settings);
}

// Returns a copy, which lets ExternalIp fill in its default URLs without changing the stored
// settings.
GameManager::IpLookupSettings GameManager::GetIpLookup() {
    std::lock_guard<std::mutex> lock(g_ipMutex);
    return g_ip;
}

// The time info is allocated here, so SaveSysTimeInfo and SystemTime can use the pointer without a
// null check.
GameManager::GameManager() : _sysTimeInfo(std::make_unique<SystemTimeInfo>()) {}

// Covers a manager destroyed without OnTerminate; OnTerminate zeroes the id, so the listener is
// not removed twice.
GameManager::~GameManager() {
    if (logListener_ != 0) engine::RemoveLogListener(logListener_);
}

// The order matters: component types are registered before NoticeManager and UIManager exist, and
// the Lua host comes after all the managers created here. A manager added to this list also needs
// its line in OnTerminate.
void GameManager::OnInit() {
    DownManager::Create();
    SdkManager::Create();
    SchedulerManager::Create();
    NetWorkManager::Create();
    DebugInfo::Create();
    SystemSettings::Create();
    MemoryDataManager::Create();
    ResourceManager::Create();
    RegisterHostComponentTypes();  // every template type name, before any panel is made
    NoticeManager::Create();
    UIManager::Create();
    GlideManager::Create();
    SoundManager::Create();
    CommonConfig::Create();
    DownloadService::Create();
    VideoManager::Create();

    // The touch system: the gesture recognizer's object, kept across scene
    // loads, then the dispatcher.
    engine::World& world = engine::CurrentWorld();
    auto* touch = world.CreateObject("TouchGestures");
    touch->AddComponent<GestureRecognizer>();
    world.DontDestroyOnLoad(touch);
    TouchDispatcher::Create();

    LuaHost::Create();
    LuaHost::Instance()->BindLuaInfo();
    // The tweening default is set by its subsystem.

    // Error lines of the engine's log reach ErrorMessage; what it writes is
    // below the error level, so it never hears itself.
    if (logListener_ == 0)
        logListener_ = engine::AddLogListener([](engine::LogLevel level, std::string_view text) {
            // Error maps to type 0 and every other level to 1, which ErrorMessage ignores. The
            // listener is given no stack, hence the empty string.
            ErrorMessage(std::string(text), std::string(), level == engine::LogLevel::Error ? 0 : 1);
        });
}

void GameManager::ErrorMessage(const std::string& condition, const std::string& stackTrace, int type) {
    if (type != 0) return;
    DebugInfo::Log("condition: " + condition, LogLevel::Warining);
    DebugInfo::Log("stackTrace: " + stackTrace, LogLevel::Warining);
}

// The absence of the version file in the data folder is what marks a first run, so this must be
// called before that file is written. IsAppFirstRun returns the stored answer and stays false
// until then.
void GameManager::CheckAppFirstRun() {
    _isAppFirstRun = !engine::FileExists(ResourceManager::WriteablePath() + ConstTable::VersionFile);
}

// The empty signedKind turns the signature step off: no trust key is read and no signature is
// fetched.
engine::Task GameManager::CopyFileFromWWWToWritable(std::string srcPath, std::string destPath) {
    co_await CopySignedFileToWritable(std::move(srcPath), std::move(destPath), std::string());
}

// Works in stages: read the trust key, get the bytes, check the signature, check the destination,
// write. Each stage ends the task on failure, so the old file in the data folder is untouched
// until the last one. The strings are taken by value because the task suspends, and references to
// a caller's temporaries would dangle.
engine::Task GameManager::CopySignedFileToWritable(std::string srcPath, std::string destPath, std::string signedKind) {
    DebugInfo::Log("[copysrcPath]:" + srcPath, LogLevel::Normal);
    // Cleared first, so what the caller finds after awaiting belongs to this copy. Two copies
    // running at once would overwrite each other's result.
    WriteError = false;
    ErrorDownload = false;
    RefusedReason.clear();
    CheckFailedReason.clear();
    std::optional<VeltoEngine::TrustKey> trustKey;
    if (!signedKind.empty()) {
        std::string why;
        trustKey = VeltoEngine::TrustKey::Configured(&why);
        // A reason means a key is configured but unreadable, and the copy stops before any fetch.
        // No key and no reason means no key is set, and the signature step below is skipped.
        if (!why.empty()) {
            DebugInfo::Log("[copysrcPath]: the trust key does not read: " + why, LogLevel::Error);
            ErrorDownload = true;
            co_return;
        }
    }

    std::vector<uint8_t> bytes;
    std::string error;
    if (IsWebUrl(srcPath)) {
        if (VeltoEngine::CheckResourceUrl(srcPath, &error)) {
            auto request = engine::HttpRequest::Get(srcPath);
            // The cap applies to every web copy made here, not only to the server list: 4 << 20 is
            // 4,194,304 bytes.
            request.maxBodyBytes = kMaxServerListBytes;
            request.redirectCheck = &VeltoEngine::CheckResourceRedirect;
            engine::HttpCall call = engine::Http().Start(std::move(request));
            engine::HttpResponse reply = co_await call;
            // After a redirect the final URL differs from srcPath and has to pass the resource
            // rules too; otherwise the body is not taken.
            if (reply.Ok() && (reply.effectiveUrl.empty() || reply.effectiveUrl == srcPath ||
                               VeltoEngine::CheckResourceUrl(reply.effectiveUrl, &error)))
                bytes = std::move(reply.body);
            else if (error.empty())
                error = reply.error.empty() ? "HTTP " + std::to_string(reply.status) : reply.error;
            // Set only for failures a retry cannot cure. A time-out or an HTTP error leaves it
            // empty, and the caller sees just ErrorDownload.
            if (VeltoEngine::IsRefusal(reply)) RefusedReason = error;
        } else {
            RefusedReason = error;
        }
        if (!error.empty()) DebugInfo::Log("[copysrcPath]:" + error, LogLevel::Error);
    } else {
        // Package and file sources are read at once; the copy still ends on
        // a later frame, as a fetch would.
        if (!engine::ReadAllBytes(srcPath, bytes, &error)) DebugInfo::Log("[copysrcPath]:" + error, LogLevel::Error);
        co_await engine::NextFrame{};
    }

    // An empty source counts as a failed copy, so an empty file never replaces the one in the data
    // folder.
    if (bytes.empty()) {
        ErrorDownload = true;
        co_return;
    }
    if (trustKey) {
        // Its signature comes the same way and with the same query as the
        // file, and is checked off the main thread.
        const std::string sigUrl = VeltoEngine::SignatureCheck::UrlFor(srcPath);
        std::vector<uint8_t> sig;
        std::string why;
        // A file without a signature, or not the one signed, failed its
        // check; a signature that could not be fetched is a network error.
        bool refused = false;
        if (IsWebUrl(sigUrl)) {
            auto request = engine::HttpRequest::Get(sigUrl);
            request.maxBodyBytes = VeltoEngine::SignatureFile::kMaxBytes;
            engine::HttpCall call = engine::Http().Start(std::move(request));
            engine::HttpResponse reply = co_await call;
            if (reply.Ok()) sig = std::move(reply.body);
            else why = reply.error.empty() ? "HTTP " + std::to_string(reply.status) : reply.error;
            refused = VeltoEngine::SignatureCheck::AnsweredUnsigned(reply.status, reply.error);
        } else {
            // For a package or file source there is no network to blame, so a signature that
            // cannot be read counts as refused.
            refused = !engine::ReadAllBytes(sigUrl, sig, &why);
        }
        // An empty why means the signature arrived. From here the check's own result decides
        // refused, replacing what the fetch set.
        if (why.empty()) {
            // The check takes over the bytes, and TakeBytes below gets them back for the write. It
            // is a local of the suspended task, so it stays alive while the wait polls Done.
            VeltoEngine::SignatureCheck check(std::move(bytes), std::move(sig), signedKind, *trustKey);
            engine::Until checked([&check] { return check.Done(); });
            co_await checked;
            if (!check.Result()) why = check.Error();
            refused = !why.empty();
            bytes = check.TakeBytes();
        } else {
            why = "no signature (" + sigUrl + ": " + why + ")";
        }
        if (!why.empty()) {
            DebugInfo::Log("[copysrcPath]: " + srcPath + " refused: " + why, LogLevel::Error);
            // Only a real refusal is recorded here; a signature lost to the network leaves
            // CheckFailedReason empty, though the copy fails either way.
            if (refused) CheckFailedReason = why;
            ErrorDownload = true;
            co_return;
        }
    }
    // destPath is appended to the data folder's path, so it has to be a relative path that stays
    // inside it.
    if (!engine::IsSafeRelativePath(destPath)) {
        DebugInfo::Log("[copypath]: unsafe destination \"" + destPath + "\"", LogLevel::Error);
        ErrorDownload = true;
        WriteError = true;
        co_return;
    }
    const std::string target = ResourceManager::WriteablePath() + destPath;
    DebugInfo::Log("[copypath]:" + target, LogLevel::Normal);
    // Written whole or not at all: a failed write leaves the old file.
    if (!engine::WriteFileAtomic(target, std::span<const uint8_t>(bytes), &error)) {
        DebugInfo::Log("[copypath]:" + error, LogLevel::Error);
        // Both flags are set: ErrorDownload tells that the copy failed, WriteError that the data
        // had arrived but was not stored.
        ErrorDownload = true;
        WriteError = true;
    }
}

engine::Task GameManager::CopyFileFromObbToWritable() {
    WriteError = false;
    ErrorDownload = false;
    AndroidAPI::unzipObb();
    co_await engine::NextFrame{};
}

// All or nothing: the first bad field ends the parse with null and a reason, so a half-read list
// never reaches the caller.
std::shared_ptr<GameManager::ServerInfo> GameManager::ParseServerList(const std::string& text, std::string* error) {
    std::string why;
    // The last argument turns exceptions off; bad text gives a discarded value, tested below.
    json j = json::parse(text, nullptr, false);
    auto info = std::make_shared<ServerInfo>();
    auto fail = [&](std::string reason) -> std::shared_ptr<ServerInfo> {
        if (error) *error = std::move(reason);
        return nullptr;
    };
    if (j.is_discarded()) return fail("not JSON");
    if (!j.is_object()) return fail("not a JSON object");
    if (!ReadString(j, "noticetips", info->noticetips, why) ||
        !ReadString(j, "chineseNoticetips", info->chineseNoticetips, why) ||
        !ReadString(j, "englishNoticetips", info->englishNoticetips, why))
        return fail(why);
    // An absent or null "servers" leaves the pointer null, while "[]" gives an empty list, so the
    // two can be told apart.
    if (auto it = j.find("servers"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) return fail("servers is not an array");
        info->servers = std::make_shared<std::vector<ServerData>>();
        for (const auto& s : *it) {
            if (!s.is_object()) return fail("a server entry is not an object");
            ServerData d;
            if (auto id = s.find("ServerId"); id != s.end() && !id->is_null()) {
                // JSON's 5.0 is a floating-point number and is refused here; 5 passes.
                if (!id->is_number_integer()) return fail("ServerId is not an integer");
                const auto v = id->get<int64_t>();
                // Without the range test, 3000000000 would wrap to -1294967296 in the cast.
                if (v < INT32_MIN || v > INT32_MAX) return fail("ServerId is out of range");
                d.ServerId = static_cast<int32_t>(v);
            }
            if (!ReadString(s, "ServerName", d.ServerName, why) ||
                !ReadString(s, "ServerChineseName", d.ServerChineseName, why) ||
                !ReadString(s, "ServerEnglishName", d.ServerEnglishName, why) ||
                !ReadString(s, "HttpConnectIP", d.HttpConnectIP, why))
                return fail(why);
            info->servers->push_back(std::move(d));
        }
    }
    if (auto it = j.find("whitelist"); it != j.end() && !it->is_null()) {
        if (!it->is_object()) return fail("whitelist is not an object");
        info->whitelist = std::make_shared<WhilteList>();
        if (!ReadStrings(*it, "Ips", info->whitelist->Ips, why) ||
            !ReadStrings(*it, "AccountNames", info->whitelist->AccountNames, why))
            return fail(why);
    }
    return info;
}

engine::Task GameManager::DownloadServerList() {
    engine::Task copy = CopySignedFileToWritable(ConstTable::PortalURL() + ConstTable::ServerListURL,
                                                 ConstTable::ServerListURL, VeltoEngine::SignatureFile::kServerList);
    co_await std::move(copy);
    // The previous _ServerList stays in use when the copy fails.
    if (ErrorDownload) co_return;
    const auto text = ResourceManager::GetFileText(ConstTable::ServerListURL, true);
    if (!text || text->empty()) {
        DebugInfo::Log("can not Parse ServerListText null string", LogLevel::Error);
    } else {
        std::string why;
        // The list is replaced only after a full parse. A parse error is just logged:
        // ErrorDownload stays false and the earlier list is kept.
        if (auto list = ParseServerList(*text, &why)) _ServerList = std::move(list);
        else DebugInfo::Log("Parse ServerListText error " + *text + " (" + why + ")", LogLevel::Error);
    }
    co_await engine::NextFrame{};
}

std::string GameManager::GetServerNoticeTips() const { return _ServerList ? _ServerList->chineseNoticetips : ""; }

// Asks the lookup URL once, then the echo URL up to echoAttempts times, and returns the first
// answer that is not empty. It blocks the calling thread: with the default settings, three
// requests of 2 seconds each make about 6 seconds at worst.
std::string GameManager::ExternalIp() const {
    IpLookupSettings settings = GetIpLookup();
    std::string scheme, host;
    if (SplitOrigin(ConstTable::PortalURL(), scheme, host)) {
        // The portal's own port is dropped: for h:9000 the lookup goes to h:8100, and the echo
        // request to the scheme's default port on h.
        if (settings.lookupUrl.empty()) settings.lookupUrl = scheme + "://" + host + ":8100/test/getNameByOtherIp";
        if (settings.echoUrl.empty()) settings.echoUrl = scheme + "://" + host + "/dyndns/getip";
    }
    engine::HttpLimits limits;
    limits.timeoutSeconds = settings.timeoutSeconds;
    limits.connectTimeoutSeconds = settings.timeoutSeconds;
    auto ask = [&](const std::string& url) -> std::string {
        std::string why;
        // A refused URL gives an empty answer, just as a failed request does, so the fallback
        // requests still run.
        if (!VeltoEngine::CheckResourceUrl(url, &why)) {
            DebugInfo::Log("IP lookup: " + why, LogLevel::Error);
            return {};
        }
        engine::BlockingGetOptions options;
        options.limits = limits;
        engine::HttpResponse reply = engine::HttpGetBlocking(url, options);
        if (!reply.Ok()) {
            DebugInfo::Log("IP lookup " + url + ": " + (reply.error.empty() ? "HTTP " + std::to_string(reply.status)
                                                                              : reply.error),
                           LogLevel::Warining);
            return {};
        }
        // Servers end the address with a line break or spaces.
        return Trim(reply.Text());
    };
    std::string ip = ask(settings.lookupUrl);
    for (int i = 0; ip.empty() && i < settings.echoAttempts; ++i) ip = ask(settings.echoUrl);
    return ip;
}

// Tries addresses first, then account names, both by exact string comparison. No server list, or
// one without a white list, gives false. The network is used only when the list names addresses.
bool GameManager::CheckWhiteList(const std::string& accountName) {
    if (!_ServerList) return false;
    const WhilteList* list = _ServerList->whitelist.get();
    if (list && !list->Ips.empty()) {
        const std::string ip = ExternalIp();
        // A failed lookup is an empty string and must not match an empty entry in the list; the
        // empty account name is kept out below for the same reason.
        if (!ip.empty())
            for (const auto& allowed : list->Ips)
                if (allowed == ip) return true;
    }
    if (accountName.empty() || !list) return false;
    for (const auto& name : list->AccountNames)
        if (name == accountName) return true;
    return false;
}

void GameManager::SaveSysTimeInfo(uint32_t sys_time) {
    _sysTimeInfo->recv_system_time = sys_time;
    _sysTimeInfo->recv_client_time = std::chrono::system_clock::now();
    // Elapsed time is taken from the engine's unscaled frame clock: it
    // cannot be set back by the user, tests step it, and a run with a fixed
    // frame step (--fast) counts frames, not the wall clock, so its
    // countdowns read the same on every run.
    recvRealtime_ = engine::Time().unscaledTime;
    timeReceived_ = true;
}

// Adds the elapsed time, rounded to the nearest second, to the last value received: 1000 received
// and 10.5 seconds elapsed gives floor(11.0), so 1011; at 10.4 seconds it is 1010.
uint32_t GameManager::SystemTime() const {
    if (!timeReceived_) return 0;
    const float s = static_cast<float>(engine::Time().unscaledTime - recvRealtime_);
    return _sysTimeInfo->recv_system_time + static_cast<uint32_t>(static_cast<int64_t>(std::floor(s + 0.5f)));
}

// The time is stored as a decimal string. Does nothing once SystemSettings is gone.
void GameManager::SaveRestoreTime(bool tellScripts) {
    if (auto* settings = SystemSettings::Instance()) {
        const VeltoEngine::Value now(std::to_string(SdkManager::currentTime));
        if (tellScripts) settings->Set("ResotreTime", now);
        else settings->Store("ResotreTime", now);
        settings->Flush();
    }
}

// The time is saved before the scripts are told, and only when focus is lost, not when it returns.
void GameManager::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus) SaveRestoreTime(true);
    kOnApplicationFocus(hasFocus);
}

void GameManager::OnAppQuit() {
    // The application is going: the settings are saved, but the scripts,
    // which may never have started, are not called into any more.
    SaveRestoreTime(false);
    Terminate();
}

void GameManager::OnTerminate() {
    // Scripts lose the managers before they go, and the host stops calling
    // them by name, since they would find their globals gone; the Lua host
    // itself goes last, once nothing can call into it any more.
    if (auto* lua = LuaHost::Instance()) lua->UnbindLuaInfo();
    // Each instance is tested first, so a manager that was not created or has already ended is
    // skipped.
    if (auto* m = ResourceManager::Instance()) m->Terminate();
    if (auto* m = ScenesManager::Instance()) m->Terminate();
    if (auto* m = MemoryDataManager::Instance()) m->Terminate();
    if (auto* m = UIManager::Instance()) m->Terminate();
    if (auto* m = SoundManager::Instance()) m->Terminate();
    if (auto* m = VideoManager::Instance()) m->Terminate();
    if (auto* m = NoticeManager::Instance()) m->Terminate();
    if (auto* m = DownloadService::Instance()) m->Terminate();
    if (auto* m = DebugInfo::Instance()) m->Terminate();
    if (auto* m = SystemSettings::Instance()) m->Terminate();
    if (auto* m = SchedulerManager::Instance()) m->Terminate();
    if (auto* m = DownManager::Instance()) m->Terminate();
    if (auto* m = NetWorkManager::Instance()) m->Terminate();
    if (auto* m = GlideManager::Instance()) m->Terminate();
    // The managers the list above leaves out, so a restart leaks none of
    // them; the Lua host last, since the others may still call into it.
    if (auto* m = CommonConfig::Instance()) m->Terminate();
    if (auto* m = SdkManager::Instance()) m->Terminate();
    if (auto* m = TouchDispatcher::Instance()) m->Terminate();
    if (auto* m = LuaHost::Instance()) m->Terminate();

    // Every object goes now, the managers' own included; this manager's
    // object goes at the end of the frame, since its code is still running.
    engine::World& world = engine::CurrentWorld();
    for (auto* root : world.Roots()) {
        if (root == gameObject()) world.Destroy(root);
        else world.DestroyImmediate(root);
    }
    // The cached scene objects went with every other object above; the
    // cache keeps no reference to them.
    SceneBase::ClearCacheScene();
    // Comes after the objects are destroyed, since assets they still used would not count as
    // unused.
    engine::AssetBundle::UnloadUnusedAssets();
    // Removed late, so errors logged during the teardown still reach ErrorMessage. The zero lets a
    // later OnInit add the listener again.
    if (logListener_ != 0) {
        engine::RemoveLogListener(logListener_);
        logListener_ = 0;
    }
    DebugInfo::Log("--------------finish reInt-----------------", LogLevel::Normal);
}

// A second call before the frame ends does nothing, so there is one teardown and one scene load.
void GameManager::ReInit() {
    if (reInitPending_) return;
    reInitPending_ = true;
    engine::Engine& engine = engine::Engine::Current();
    // The hook has to remove itself, but its id is known only once AddHook returns; the shared int
    // carries the id into the lambda.
    auto hook = std::make_shared<int>(0);
    engine::Ref<GameManager> self = RefAs<GameManager>();
    *hook = engine.AddHook(engine::Phase::EndOfFrame, [self, hook] {
        engine::Engine& e = engine::Engine::Current();
        e.RemoveHook(*hook);
        // The reference may be empty if the manager went earlier in the frame; the clean-up and
        // the scene load still run.
        if (GameManager* gm = self.get()) gm->Terminate();
        // Listeners of the old managers must not hear the new ones.
        VeltoEngine::Messenger::Cleanup();
        e.world().LoadScene("Initialize");
        DebugInfo::Log("--------------finish reInt2-----------------", LogLevel::Normal);
    });
}
