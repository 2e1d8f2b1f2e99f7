/*
 * Drives the start-up from the creation of the first managers to the switch to the main scene.
 * Awake builds the loading screen, Start adds the progress listener, and StartNext runs the
 * SystemInitialize coroutine, which goes through settings, first-run copying, server list,
 * configuration, version check and preload. Where the user must answer, ShowDownloadInfo clears
 * ComfirmDownloadOk, the coroutine waits on it, and OnDialogButton sets it or quits the
 * application. Progress comes separately, through the messenger to LoadingCallBack. The presenter,
 * local content, failure reason and dialog state sit in function-local statics, so they outlast
 * the component and are shared by its instances.
 */
#include "host/core/Initialize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/files/Files.h"
#include "engine/files/SafePath.h"
#include "engine/files/Storage.h"
#include "host/core/ConstTable.h"
#include "host/core/GameManager.h"
#include "host/core/LoadingBase.h"
#include "host/base/Messenger.h"
#include "host/platform/AndroidAPI.h"
#include "host/base/DebugInfo.h"
#include "host/platform/SdkManager.h"
#include "host/platform/SystemSettings.h"
#include "host/resources/ResourceManager.h"
#include "host/scenes/ScenesManager.h"
#include "host/update/DownloadService.h"
#include "host/update/TrustKey.h"

using VeltoEngine::ConstTable;
using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;
using VeltoEngine::Messenger;

namespace {

// The messenger key for progress. Adding and removing the listener must use this same key, or the
// removal misses.
const char* const kLoadingCallBack = "LoadingCallBack";
const char* const kHealthText =
    "抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。";

// Like the slots below, a function-local static: it is built on first use, so it does not depend
// on the initialization order of other source files.
std::shared_ptr<VeltoEngine::DialogPresenter>& PresenterSlot() {
    static std::shared_ptr<VeltoEngine::DialogPresenter> presenter;
    return presenter;
}

std::optional<Initialize::LocalContent>& LocalSlot() {
    static std::optional<Initialize::LocalContent> local;
    return local;
}

std::string& FailureSlot() {
    static std::string reason;
    return reason;
}

// Describes the dialog now waiting for an answer. ShowDownloadInfo fills it; the button, OnDestroy
// and ClearFailureReason reset it.
VeltoEngine::BootDialog& WaitingSlot() {
    static VeltoEngine::BootDialog dialog;
    return dialog;
}

// The pending error, and the step it happened in.
struct PendingErrorState {
    // One line made of title, message and optional detail; empty when no error is pending.
    std::string text;
    // The value of currentStep when the error was shown. Step compares against it to tell a retry
    // from progress.
    std::string step;
    std::string currentStep;
};
PendingErrorState& PendingSlot() {
    static PendingErrorState state;
    return state;
}

// "{0:N1}": group separators, one decimal.
std::string FormatN1(float value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(value));
    std::string s = buf;
    const size_t dot = s.find('.');
    size_t digitsStart = (s[0] == '-') ? 1 : 0;
    // Walks left from the decimal point, so an insertion does not shift the positions still to be
    // visited. "1234567.0" has its dot at 7: commas go in at 4 and then at 1, giving
    // "1,234,567.0". digitsStart keeps a comma from landing right after a minus sign: "-123.0"
    // stays as it is.
    for (size_t i = dot; i > digitsStart + 3; i -= 3) s.insert(i - 3, ",");
    return s;
}

}  // namespace

Initialize::Initialize() { _ID = SceneID::Initialize; }

std::string Initialize::StreamingAssetsPath() { return engine::Storage::StreamingAssetsUrl(); }

void Initialize::SetPresenter(std::shared_ptr<VeltoEngine::DialogPresenter> presenter) {
    PresenterSlot() = std::move(presenter);
}
// Null when no presenter is set, so callers test the pointer before use. The slot keeps the
// ownership.
VeltoEngine::DialogPresenter* Initialize::Presenter() { return PresenterSlot().get(); }
const std::string& Initialize::FailureReason() { return FailureSlot(); }
// Resets the dialog and the whole pending state too, including the current step, not just the
// failure reason.
void Initialize::ClearFailureReason() {
    FailureSlot().clear();
    WaitingSlot() = {};
    PendingSlot() = {};
}
const VeltoEngine::BootDialog& Initialize::WaitingDialog() { return WaitingSlot(); }
const std::string& Initialize::PendingError() { return PendingSlot().text; }

// Must agree with OnDialogButton: these are the modes whose button calls AndroidAPI::Quit.
bool Initialize::ModeQuits(int mode) {
    return mode == kInstallError || mode == kStartupError || mode == kServerRefused;
}
int Initialize::ModeExitStatus(int mode) { return ModeQuits(mode) ? 1 : 0; }
// The quitting modes plus the two that can be retried. kDownloadSize and kNewVersion are
// questions, not errors, so ShowDownloadInfo records no pending error for them.
bool Initialize::ModeIsError(int mode) {
    return mode == kInstallError || mode == kNetworkError || mode == kStartupError || mode == kContentCheckFailed ||
           mode == kServerRefused;
}

// An empty optional selects the server path in SystemInitialize. The setting is read once there,
// after the first-run copying, so it has to be in place by then.
void Initialize::SetLocalContent(std::optional<LocalContent> local) { LocalSlot() = std::move(local); }
const std::optional<Initialize::LocalContent>& Initialize::LocalContentSetting() { return LocalSlot(); }

// Stands in for the server list and configuration downloads. An empty part is skipped and one that
// does not parse is logged; neither stops the start-up, which then goes on with the values it
// already has.
void Initialize::UseLocalContent(const LocalContent& local) {
    Step("server list, configuration and version check: skipped (no resource server; the content is local)");
    if (!local.serverList.empty()) {
        std::string why;
        if (auto list = GameManager::ParseServerList(local.serverList, &why)) {
            GameManager::Instance()->SetServerList(std::move(list));
            Step("server list: the content folder's serverlist.json");
        } else {
            DebugInfo::Log("serverlist.json: " + why, LogLevel::Error);
        }
    }
    if (!local.config.empty()) {
        const std::string suffix = ConstTable::VersionFilePath() + ConstTable::VersionFile;
        if (ResourceManager::Instance()->Config.LoadConfig(std::string_view(local.config), suffix))
            Step("configuration: the content folder's config.xml");
        else
            DebugInfo::Log("config.xml: not a configuration file", LogLevel::Error);
    }
}

void Initialize::Step(const std::string& text) {
    // A later step means the start-up got past the error (a retry of the
    // same step does not).
    PendingErrorState& pending = PendingSlot();
    // Example: an error in "server list" survives the retry, which reports "server list" again,
    // and is cleared by "configuration".
    if (!pending.text.empty() && text != pending.step) pending.text.clear();
    pending.currentStep = text;
    if (auto* p = Presenter()) p->OnStep(text);
    else DebugInfo::Log("[startup] " + text, LogLevel::Normal);
}

// Creation: the first managers, then the loading screen.
void Initialize::Awake() {
    // This name is what Start hands to unzipObb together with the object's name, so the two
    // strings must stay the same.
    RegisterMethod("StartNext", [this] { StartNext(); });
    ScenesManager::Create();
    SdkManager::Create();
    GameManager::Create();

    auto* loading = gameObject()->AddComponent<LoadingBase>();
    // Held as a reference whose get() can give null, so the methods below test it before touching
    // the loading screen.
    _LoadingControl = loading->RefAs<LoadingBase>();
    loading->PrefabPath = "Initialize/UIInitialize.prefab";
    loading->Init();
    if (auto* nodes = loading->Nodes()) nodes->SetText("HealthTips", "");
}

// First frame: exactly one progress listener, then the start-up (after the
// platform side's unpacking on a first run with an expansion file).
void Initialize::Start() {
    const VeltoEngine::Callback<> listener(this, &Initialize::LoadingCallBack);
    // Removing first makes a repeated Start harmless: without it the same callback could be added
    // twice and progress handled twice. Removal works with a freshly built callback, so the one in
    // OnDestroy need not be this object.
    Messenger::RemoveListener(kLoadingCallBack, listener);
    Messenger::AddListener(kLoadingCallBack, listener);

    GameManager* gm = GameManager::Instance();
    gm->CheckAppFirstRun();
    if (gm->IsAppFirstRun() && ConstTable::isObb) {
        Step("first run: unpacking the expansion content");
        AndroidAPI::unzipObb(gameObject()->name(), "StartNext");
        // The coroutine is not started on this path; it waits for the call to the registered
        // StartNext.
        return;
    }
    StartNext();
}

// A listener left behind would be called on a destroyed component by the
// next loading-state change (the start-up scene can go before it ends).
void Initialize::OnDestroy() {
    Messenger::RemoveListener(kLoadingCallBack, VeltoEngine::Callback<>(this, &Initialize::LoadingCallBack));
    WaitingSlot() = {};  // its dialog goes with it
}

void Initialize::StartNext() {
    if (systemInitialize_.Running()) return;  // a second answer starts nothing
    systemInitialize_ = StartTask(SystemInitialize());
}

// The whole start-up in order. Each co_await gives control back to the engine, so the component's
// other methods, such as LoadingCallBack and OnDialogButton, run between the steps.
engine::Task Initialize::SystemInitialize() {
    co_await engine::NextFrame{};

    // A key that is set but does not read would refuse every server: say so
    // instead of retrying for ever.
    if (std::string why; (VeltoEngine::TrustKey::Configured(&why), !why.empty())) {
        DebugInfo::Log("the trust key does not read: " + why, LogLevel::Error);
        ShowDownloadInfo(kStartupError);
        // The button of a kStartupError dialog quits and does not set ComfirmDownloadOk, so the
        // coroutine rests here instead of going on to the content.
        co_await engine::Until([this] { return ComfirmDownloadOk; });
        co_return;
    }

    // Before any content is read: a roll-back due (or cut off) happens now.
    if (DownloadService::Instance()->Rollback().AtStartUp()) Step("content rolled back to the last set that booted");

    Step("settings");
    SystemSettings::Instance()->Load();
    if (auto* loading = _LoadingControl.get()) loading->RandomText();
    GameManager* gm = GameManager::Instance();
    gm->CheckAppFirstRun();
    // Kept in a member because it is needed again after the preload, when it decides whether
    // SaveAPPABVersion runs.
    firstRun_ = gm->IsAppFirstRun();
    ResourceManager::Instance()->UnloadAllAssetsInAssetBundle(ConstTable::DataFolder + ConstTable::PackExtension,
                                                              true);
    ResourceManager::Instance()->UnloadAllAssetsInAssetBundle(
        ConstTable::DataTableFolder + ConstTable::PackExtension, true);

    if (firstRun_) {
        Step("first run: packaged version manifest to the data folder");
        co_await DownloadService::Instance()->LoadAPPABVersion();
        co_await UnzipResources();
    }

    if (const auto& local = LocalSlot()) {
        UseLocalContent(*local);
        Step("crash reporter");
        // Registered in both branches after the configuration has been handled and before the
        // preload.
        VeltoEngine::DebugInfo::Instance()->RegisterCrashReporter(ConstTable::DefaultUserName);
    } else {
        // Leaves the loop when a download ends without ErrorDownload. A refusal is tested before a
        // failed check, because it ends the start-up while the other failures are tried again.
        for (;;) {
            Step("server list");
            co_await GameManager::Instance()->DownloadServerList();
            if (!GameManager::Instance()->ErrorDownload) break;
            // No retry cures a refusal: end the start-up with a dialog that
            // says so (its button quits).
            if (const std::string refused = GameManager::Instance()->RefusedReason; !refused.empty()) {
                ShowDownloadInfo(kServerRefused, "the server list is refused: " + refused);
                // The condition never turns true, so the coroutine stays parked here while the
                // dialog's button quits the application.
                co_await engine::Until([] { return false; });
                co_return;
            }
            // A list its signature refuses is retried like a network error,
            // under a dialog that says what failed.
            if (const std::string bad = GameManager::Instance()->CheckFailedReason; !bad.empty())
                ShowDownloadInfo(kContentCheckFailed, "the server list is refused: " + bad);
            else ShowDownloadInfo(kNetworkError);
            co_await engine::Until([this] { return ComfirmDownloadOk; });
            // Shows the waiting image during the pause and the next attempt. Another dialog hides
            // it again, as ShowDownloadInfo calls WaitNetConnect(false).
            WaitNetConnect(true);
            // Spaces out the attempts, so that quick presses on the button do not become a burst
            // of requests.
            co_await engine::WaitSeconds{ConstTable::InitializeDownloadTimeOut};
        }

        Step("configuration");
        // Set before DownloadConfig is started, so the service already holds the reference to this
        // component while it works.
        DownloadService::Instance()->InitializeScene = RefAs<Initialize>();
        co_await DownloadService::Instance()->DownloadConfig();

        Step("crash reporter");
        VeltoEngine::DebugInfo::Instance()->RegisterCrashReporter(ConstTable::DefaultUserName);
        Step("version check");
        // Awaited to its end, downloads included, so that the preload below does not read content
        // that is still being replaced.
        co_await UpdateVersion();
    }

    Step("preload of system data");
    DebugInfo::Log("Begin to Load System data", LogLevel::Normal);
    // Content that has not booted yet is on trial from here until the main
    // scene is active.
    DownloadService::Instance()->Rollback().BootStarting();
    // co_await is not allowed inside a catch handler, so the text is carried out of the block and
    // the dialog is awaited afterwards.
    std::string failure;
    try {
        co_await ResourceManager::Instance()->LoadSystemBaseDataAysn();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    LoadingBase* loading = _LoadingControl.get();
    // A preload that returns without an exception has still failed if the loading screen is not
    // over. A loading screen that no longer exists counts as unfinished too.
    if (failure.empty() && !(loading && loading->IsLoadingOver())) failure = "the preload ended unfinished";
    if (!failure.empty()) {
        // Nothing would ever end the loading screen: say so instead of
        // waiting forever.
        DebugInfo::Log("preload of system data failed: " + failure, LogLevel::Error);
        // Recorded before the dialog appears, since its button quits and nothing after the wait
        // can be relied on to run.
        DownloadService::Instance()->Rollback().BootFailed(failure);
        ShowDownloadInfo(kStartupError);
        co_await engine::Until([this] { return ComfirmDownloadOk; });
        co_return;
    }

    while (!(_LoadingControl && _LoadingControl->IsLoadingOver())) co_await engine::NextFrame{};
    Messenger::RemoveListener(kLoadingCallBack, VeltoEngine::Callback<>(this, &Initialize::LoadingCallBack));
    // Runs after a successful preload, so a first run that fails earlier does not reach it.
    if (firstRun_) SaveAPPABVersion();
    Step("main scene");
    ScenesManager::Instance()->SetNextScene(SceneID::Main);
}

// Compares versions and brings the content up to date. A newer application version is handled
// first, and then the content is not updated in this run.
engine::Task Initialize::UpdateVersion() {
    if (!ConstTable::IsCheckUpdate) co_return;
    DownloadService* ds = DownloadService::Instance();
    DebugInfo::Log("[Download]:CheckABVersion", LogLevel::Normal);
    co_await ds->CheckABVersion();

    // Strictly greater: with a CodeVersion of 5, a server value of 6 asks for a new application,
    // while 5 or 4 goes on to the content.
    newAPKVersion_ = ds->ServerCodeVersion() > ConstTable::CodeVersion;
    if (newAPKVersion_) {
        ShowDownloadInfo(kNewVersion);
        co_await engine::Until([this] { return ComfirmDownloadOk; });
        // Control returns to SystemInitialize, which goes on to the preload with the content
        // already present.
        co_return;
    }

    DebugInfo::Log("[Download]:not newAPKVersion", LogLevel::Normal);
    // Removes application packages left at either of the two paths. The results are ignored, so a
    // failed deletion does not stop the update.
    engine::DeleteFile(ds->APKSavePath());
    engine::DeleteFile(ResourceManager::WriteablePath() + ConstTable::AndroidAPKName);
    maxSize_ = 0;
    ResourceManager* rm = ResourceManager::Instance();
    switch (ds->updateType) {
        case UpdateType::Local:
            // The packaged manifest replaces the local one, even when the
            // difference weighs nothing (empty files, removals): else the
            // packaged version is never recorded. Copies fetched earlier
            // would go on shadowing the newer packaged files.
            DeleteDownloadedCopies();
            ds->Rollback().Discard("a newer packaged set takes over");
            co_await UnzipResources();
            // The service's copy of the local manifest is the old one.
            ds->ReloadLocalABVersion();
            co_return;
        case UpdateType::Server:
            DebugInfo::Log("[Download]:Server", LogLevel::Normal);
            maxSize_ = ds->updateSize;
            if (ds->downloadList.empty()) {
                rm->SetSystemLoadingState2(LoadingState::DownloadingFile, "", 0, 0);
                DebugInfo::Log("[Download]:Download ok2!", LogLevel::Normal);
                co_return;
            }
            // Comes before the dialog because ShowDownloadInfo takes the size it displays from
            // SystemLoadingState, not from an argument.
            rm->SetSystemLoadingState(LoadingState::DownloadingFile, "", 0, maxSize_);
            // Empty files only: nothing to ask about, but they are fetched.
            if (maxSize_ > 0) {
                ShowDownloadInfo(kDownloadSize);
                co_await engine::Until([this] { return ComfirmDownloadOk; });
            }
            DebugInfo::Log("[Download]:download ab begin!", LogLevel::Normal);
            co_await ds->DownloadAB();
            DebugInfo::Log("[Download]:download ab end!", LogLevel::Normal);
            DebugInfo::Log("[Download]:Download ok!", LogLevel::Normal);
            ResourceManager::Instance()->SetSystemLoadingState2(LoadingState::DownloadingFile, "", maxSize_, 0);
            DebugInfo::Log("[Download]:Download ok2!", LogLevel::Normal);
            co_return;
        default:
            co_return;
    }
}

// Works from the local record as it was before the update, so it must run before
// ReloadLocalABVersion replaces that record.
void Initialize::DeleteDownloadedCopies() {
    DownloadService* ds = DownloadService::Instance();
    // Downloaded keys, and changed keys the record no longer lists: an
    // update cut off after taking a file out of the record leaves the old
    // download on disk, and the data folder's copy wins over the package's.
    for (const auto& entry : ds->downloadList) {
        const std::string& key = entry.first;
        const auto* recorded = ds->localAbVersion.fileMD5DataList.Find(key);
        // A key recorded with any value but 1 has no downloaded copy to remove. A key missing from
        // the record goes on to deletion, for the reason given above.
        if (recorded && recorded->downloaded != 1) continue;
        // The key is joined to the writable folder's path, so one like "../x" would delete a file
        // outside that folder.
        if (!engine::IsSafeRelativePath(key)) {
            DebugInfo::Log("[Download]:unsafe key in the download list: " + key, LogLevel::Error);
            continue;
        }
        std::string error;
        // A failed deletion is logged and the loop goes on, so one locked file does not keep the
        // other copies in place.
        if (!engine::DeleteFile(ResourceManager::WriteablePath() + key, &error))
            DebugInfo::Log("[Download]:cannot delete " + key + ": " + error, LogLevel::Error);
    }
}

// Maps the loading state to a fraction of the bar. A phase with a known total fills its own band:
// DownloadingFile with 50 of 200 gives 0.4 / 200 * 50 + 0.32 = 0.42.
float Initialize::LoadingPercentOf(const LoadingProfiler& p) {
    const float maxSize = static_cast<float>(p.maxSize);
    const float currentSize = static_cast<float>(p.currentSize);
    // width / maxSize * currentSize + offset, as the phases are laid out.
    auto phase = [&](float width, float offset, float whenNoTotal) {
        // A total of zero would divide by zero, so the phase names a fixed value instead: 0.72 for
        // DownloadingFile, which is the end of its band.
        if (p.maxSize == 0) return whenNoTotal;
        // Capped at the band's width, so a current size above the total does not spill into the
        // next phase.
        return std::min(width / maxSize * currentSize, width) + offset;
    };
    switch (p.state) {
        case LoadingState::UnzipResources: return phase(0.2f, 0.0f, 0.0f);
        case LoadingState::DownloadingConfig: return 0.5f;
        case LoadingState::DownloadingVersionData: return 0.3f;
        case LoadingState::CompareVersion: return 0.32f;
        case LoadingState::DownloadingFile: return phase(0.4f, 0.32f, 0.72f);
        case LoadingState::InitializingResource: return phase(0.2f, 0.72f, 0.72f);
        case LoadingState::InitializingOK: return 1.0f;
    }
    return 0.0f;
}

// Also has a side effect: it puts the health text in the node that Awake blanked, so the text
// appears with the first progress report.
float Initialize::GetLoadingPercent() {
    const float percent = LoadingPercentOf(ResourceManager::Instance()->SystemLoadingState());
    if (auto* loading = _LoadingControl.get())
        if (auto* nodes = loading->Nodes()) nodes->SetText("HealthTips", kHealthText);
    return percent;
}

void Initialize::LoadingCallBack() {
    const float percent = GetLoadingPercent();
    LoadingBase* loading = _LoadingControl.get();
    // Without a loading screen the presenter gets no progress either.
    if (!loading) return;
    loading->LoadingCallBack(percent);
    if (auto* p = Presenter()) p->OnProgress(percent);
    // The tolerance covers more than InitializingOK. InitializingResource ends at 0.72 + 0.2 =
    // 0.92, so Over is called once that phase is past nine tenths. Narrowing the tolerance would
    // delay the end of the loading screen until 1.0 is reported.
    if (std::fabs(percent - 1.0f) < 0.1f) loading->Over();
}

void Initialize::WaitNetConnect(bool bShow) {
    LoadingBase* loading = _LoadingControl.get();
    if (auto* nodes = loading ? loading->Nodes() : nullptr) nodes->SetVisible("imgWait", bShow);
}

void Initialize::ShowDownloadInfo(int type) { ShowDownloadInfo(type, std::string()); }

// Fills and shows the one dialog, then returns at once; waiting for the answer is up to the
// caller. The detail is logged before the nodes are checked, so the reason reaches the log even
// when there is no dialog to show.
void Initialize::ShowDownloadInfo(int type, const std::string& detail) {
    if (!detail.empty()) DebugInfo::Log("[startup] " + detail, LogLevel::Error);
    LoadingBase* loading = _LoadingControl.get();
    VeltoEngine::IUiNodes* nodes = loading ? loading->Nodes() : nullptr;
    if (!nodes || !nodes->Exists("Download")) return;

    // Cleared before the dialog can be answered, so the press that closed an earlier dialog does
    // not satisfy the caller's next wait. Callers must therefore show the dialog first and wait
    // afterwards.
    ComfirmDownloadOk = false;
    nodes->SetVisible("Download", true);
    WaitNetConnect(false);

    std::string title = "版本更新";
    // The node's present text is the starting value, and a type without a case below keeps it.
    std::string message = nodes->Text("Download/txtMsg");
    switch (type) {
        case kDownloadSize: {
            // Bytes to megabytes: 1572864 / 1024 / 1024 is 1.5, which FormatN1 prints as "1.5".
            const float mb = static_cast<float>(ResourceManager::Instance()->SystemLoadingState().maxSize) / 1024.0f /
                             1024.0f;
            message = "发现新版本，请立即更新\n资源大小（" + FormatN1(mb) +
                      "M）\n\n<color=#FF0000>请在WIFI环境下下载</color>";
            break;
        }
        case kInstallError:
            title = "安装错误";
            message = "请确保您的设备有足够的存储空间";
            break;
        case kNewVersion: message = "发现新版本，点击按钮前往下载！"; break;
        case kNetworkError:
            title = "网络错误";
            message = "网络异常，请重试！";
            break;
        case kStartupError:
            title = "启动失败";
            message = "游戏资源加载失败，请重新启动游戏！";
            break;
        case kContentCheckFailed:
            title = "校验失败";
            message = "下载的内容未通过校验，请重试！";
            break;
        case kServerRefused:
            title = "无法连接服务器";
            message = "资源服务器未通过安全检查，游戏无法更新。\n请检查网络设置或联系客服。";
            break;
        default: break;
    }
    nodes->SetText("Download/txtTitle", title);
    nodes->SetText("Download/txtMsg", message);
    const std::string button = type == kContentCheckFailed ? "重试" : type == kServerRefused ? "退出" : "确定";
    WaitingSlot() = {type, title, message, button};
    if (ModeIsError(type)) {
        PendingErrorState& pending = PendingSlot();
        // Remembers the step that failed, so that Step keeps the error while the same step is
        // retried.
        pending.step = pending.currentStep;
        pending.text = title + ": " + VeltoEngine::StripRichText(message);
        // Keeps the pending error on one line, as the kServerRefused message contains a line
        // break. The detail is appended after this loop and goes in unchanged.
        for (char& c : pending.text)
            if (c == '\n') c = ' ';
        if (!detail.empty()) pending.text += " (" + detail + ")";
    }
    nodes->SetText("Download/btnConsume/Text", button);
    loading->StopNotice(true);

    // Numbers the dialogs. A handler acts if its number is still the latest, so a late click meant
    // for dialog 1 does nothing once dialog 2 is up.
    const uint64_t serial = ++dialogSerial_;
    // The handlers can outlive the component, so they capture this reference and test it instead
    // of capturing a bare this.
    engine::Ref<Initialize> self = RefAs<Initialize>();
    nodes->SetClick("Download/btnConsume", [self, type, serial] {
        if (Initialize* me = self.get(); me && me->dialogSerial_ == serial) me->OnDialogButton(type);
    });

    if (auto* p = Presenter()) {
        // The presenter's answer clicks the real button node, so both ways of answering pass
        // through the same handler and its serial check.
        p->OnDialog({type, title, message, button}, [self] {
            Initialize* me = self.get();
            LoadingBase* lb = me ? me->_LoadingControl.get() : nullptr;
            if (auto* n = lb ? lb->Nodes() : nullptr) n->Click("Download/btnConsume");
        });
    }
}

// Closes the dialog and then either lets the waiting coroutine go on by setting ComfirmDownloadOk,
// or records a failure reason and quits. A new mode needs a case here, or its dialog closes while
// the coroutine keeps waiting.
void Initialize::OnDialogButton(int mode) {
    WaitingSlot() = {};
    LoadingBase* loading = _LoadingControl.get();
    if (auto* nodes = loading ? loading->Nodes() : nullptr) nodes->SetVisible("Download", false);
    switch (mode) {
        case kDownloadSize:
            ComfirmDownloadOk = true;
            if (loading) loading->StopNotice(false);
            break;
        case kInstallError:
            FailureSlot() = "安装错误: 请确保您的设备有足够的存储空间";
            AndroidAPI::Quit();
            break;
        case kNewVersion: {
            // Set whether or not a store is opened. The store call needs the "google" platform and
            // a configuration entry with an AppID, and the configuration was loaded before the
            // version check that leads here.
            ComfirmDownloadOk = true;
            if (SdkManager::Instance()->getPlatform() == "google")
                if (auto store = ResourceManager::Instance()->Config.FindStorePlatform("google"))
                    AndroidAPI::toGooglePay(store->AppID);
            break;
        }
        case kNetworkError: ComfirmDownloadOk = true; break;
        case kStartupError:
            FailureSlot() = "启动失败: 游戏资源加载失败";
            AndroidAPI::Quit();
            break;
        case kContentCheckFailed: ComfirmDownloadOk = true; break;
        case kServerRefused:
            // Prefers the pending text because it carries the detail of the refusal. The fixed
            // text serves when a later step has cleared it.
            FailureSlot() = PendingSlot().text.empty() ? "无法连接服务器: 资源服务器未通过安全检查" : PendingSlot().text;
            AndroidAPI::Quit();
            break;
        default: break;
    }
}

// Copies the manifest into the writable folder if the source exists and the destination does not.
// A manifest already written during this run is therefore kept, and a failed copy is logged
// without stopping the start-up.
void Initialize::SaveAPPABVersion() {
    const std::string source = ResourceManager::BasePathURL() + ConstTable::VersionFile;
    if (!engine::FileExists(source)) return;
    const std::string destination = ResourceManager::WriteablePath() + ConstTable::VersionFile;
    if (engine::FileExists(destination)) return;
    std::string error;
    if (!engine::CopyFile(source, destination, &error))
        DebugInfo::Log("SaveAPPABVersion: " + error, LogLevel::Error);
}

// Copies just the version manifest from the streaming assets to the writable folder; no archive is
// unpacked here. It serves the first run and the Local update, where the caller must then reload
// the service's copy.
engine::Task Initialize::UnzipResources() {
    co_await GameManager::Instance()->CopyFileFromWWWToWritable(StreamingAssetsPath() + ConstTable::VersionFile,
                                                                ConstTable::VersionFile);
}
