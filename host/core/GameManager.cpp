#include "host/core/GameManager.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/files/AtomicFile.h"
#include "engine/files/Files.h"
#include "engine/files/SafePath.h"
#include "host/core/ConstTable.h"
#include "host/input/GestureRecognizer.h"
#include "host/input/TouchDispatcher.h"
#include "host/media/GlideManager.h"
#include "host/media/SoundManager.h"
#include "host/media/VideoManager.h"
#include "host/net/NetWorkManager.h"
#include "host/platform/AndroidAPI.h"
#include "host/platform/CommonConfig.h"
#include "host/platform/DebugInfo.h"
#include "host/platform/SdkManager.h"
#include "host/platform/SystemSettings.h"
#include "host/resources/MemoryDataManager.h"
#include "host/resources/ResourceManager.h"
#include "host/scenes/ScenesManager.h"
#include "host/scenes/UIManager.h"
#include "host/script/LuaHost.h"
#include "host/script/SchedulerManager.h"
#include "host/ui/NoticeManager.h"
#include "host/update/DownManager.h"
#include "host/update/DownloadService.h"

using VeltoEngine::ConstTable;
using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

void GameManager::OnInit() {
    DownManager::Create();
    SdkManager::Create();
    SchedulerManager::Create();
    NetWorkManager::Create();
    DebugInfo::Create();
    SystemSettings::Create();
    MemoryDataManager::Create();
    ResourceManager::Create();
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
    // The Lua globals, the tweening default and the log listener wait on
    // the Lua host and the tween helpers; filled by their subsystems.
}

void GameManager::CheckAppFirstRun() {
    _isAppFirstRun = !engine::FileExists(ResourceManager::WriteablePath() + ConstTable::VersionFile);
}

engine::Task GameManager::CopyFileFromWWWToWritable(std::string srcPath, std::string destPath) {
    DebugInfo::Log("[copysrcPath]:" + srcPath, LogLevel::Normal);
    WriteError = false;
    ErrorDownload = false;

    std::vector<uint8_t> bytes;
    std::string error;
    if (srcPath.rfind("http://", 0) == 0 || srcPath.rfind("https://", 0) == 0) {
        DebugInfo::Log("[copysrcPath]: web sources wait on the HTTP client", LogLevel::Warining);
    } else if (!engine::ReadAllBytes(srcPath, bytes, &error)) {
        DebugInfo::Log("[copysrcPath]:" + error, LogLevel::Error);
    }
    // A request finishes on a later frame, as a real fetch would.
    co_await engine::NextFrame{};

    if (bytes.empty()) {
        ErrorDownload = true;
        co_return;
    }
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

engine::Task GameManager::DownloadServerList() {
    ErrorDownload = false;
    DebugInfo::Log("server list: waits on the update subsystem", LogLevel::Normal);
    co_await engine::NextFrame{};
}

void GameManager::OnTerminate() {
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
    // Tweens wait on the tween helpers.

    // Every object goes now, the managers' own included; this manager's
    // object goes at the end of the frame, since its code is still running.
    engine::World& world = engine::CurrentWorld();
    for (auto* root : world.Roots()) {
        if (root == gameObject()) world.Destroy(root);
        else world.DestroyImmediate(root);
    }
    DebugInfo::Log("--------------finish reInt-----------------", LogLevel::Normal);
}

void GameManager::ReInit() {
    Terminate();
    engine::CurrentWorld().LoadScene("Initialize");
    DebugInfo::Log("--------------finish reInt2-----------------", LogLevel::Normal);
}
