#include "host/resources/ResourceManager.h"

#include "engine/files/Files.h"
#include "engine/files/SafePath.h"
#include "engine/files/Storage.h"
#include "host/core/ConstTable.h"
#include "host/core/Messenger.h"
#include "host/platform/DebugInfo.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

std::string ResourceManager::PackagePath() { return engine::Storage::PackagePath(); }
std::string ResourceManager::DataFolder() { return engine::Storage::DataFolder(); }
std::string ResourceManager::BasePathURL() { return engine::Storage::PackagePath() + "!assets/"; }
std::string ResourceManager::WriteablePath() { return engine::Storage::DataFolder() + "/"; }

std::optional<std::string> ResourceManager::GetFileData(const std::string& path) {
    if (!engine::IsSafeRelativePath(path)) {
        DebugInfo::Log("GetFileData: unsafe path \"" + path + "\"", LogLevel::Error);
        return std::nullopt;
    }
    std::string text;
    const std::string writable = WriteablePath() + path;
    if (engine::FileExists(writable) && engine::ReadAllText(writable, text)) return text;
    if (!PackagePath().empty()) {
        const std::string packaged = BasePathURL() + path;
        if (engine::FileExists(packaged) && engine::ReadAllText(packaged, text)) return text;
    }
    return std::nullopt;
}

// State and file first, then (after the caller's size change) the total,
// which a 0 leaves as it was.
void ResourceManager::Store(LoadingState state, const std::string& filename, uint32_t maxSize) {
    _SystemLoadingState.state = state;
    _SystemLoadingState.filename = filename;
    if (maxSize != 0) _SystemLoadingState.maxSize = maxSize;
}

void ResourceManager::SetSystemLoadingState(LoadingState state, const std::string& filename, uint32_t thisSize,
                                            uint32_t maxSize) {
    _SystemLoadingState.currentSize += thisSize;
    Store(state, filename, maxSize);
    VeltoEngine::Messenger::Broadcast("LoadingCallBack");
}

void ResourceManager::SetSystemLoadingState2(LoadingState state, const std::string& filename, uint32_t thisSize,
                                             uint32_t maxSize) {
    _SystemLoadingState.currentSize = thisSize;
    Store(state, filename, maxSize);
    VeltoEngine::Messenger::Broadcast("LoadingCallBack");
}

void ResourceManager::SetSystemLoadingState3(LoadingState state, const std::string& filename, uint32_t thisSize,
                                             uint32_t maxSize) {
    _SystemLoadingState.currentSize -= thisSize;
    Store(state, filename, maxSize);
    VeltoEngine::Messenger::Broadcast("LoadingCallBack");
}

void ResourceManager::UnloadAllAssetsInAssetBundle(const std::string&, bool) {}

engine::Task ResourceManager::LoadSystemBaseDataAysn() {
    if (_DataLoaded) {
        co_await engine::NextFrame{};
        co_return;
    }
    DebugInfo::Log("InitializingResource", LogLevel::Normal);
    SetSystemLoadingState2(LoadingState::InitializingResource, "", 0, 20);
    co_await engine::NextFrame{};
    // Shared bundles, layout table, common configuration and the main
    // script wait on their subsystems; the constant table is read here.
    SetSystemLoadingState2(LoadingState::InitializingResource, "", 2, 20);
    VeltoEngine::ConstTable::LoadConstTable();
    DebugInfo::Log("LoadConstTable", LogLevel::Normal);
    SetSystemLoadingState2(LoadingState::InitializingResource, "", 20, 20);
    SetSystemLoadingState(LoadingState::InitializingOK, "", 0, 0);
    _DataLoaded = true;
    co_await engine::NextFrame{};
}
