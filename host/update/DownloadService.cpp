#include "host/update/DownloadService.h"

#include <algorithm>
#include <cctype>

#include "host/core/ConstTable.h"
#include "host/platform/DebugInfo.h"
#include "host/resources/ResourceManager.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

namespace {
engine::Task Waiting(std::string what) {
    DebugInfo::Log(what + ": waits on the update service", LogLevel::Normal);
    co_await engine::NextFrame{};
}
}  // namespace

engine::Task DownloadService::LoadAPPABVersion() { return Waiting("packaged manifest"); }
engine::Task DownloadService::DownloadConfig() { return Waiting("configuration download"); }
engine::Task DownloadService::CheckABVersion() { return Waiting("version check"); }
engine::Task DownloadService::DownloadAB() { return Waiting("content download"); }

std::string DownloadService::APKSavePath() const {
    return ResourceManager::WriteablePath() + VeltoEngine::ConstTable::AndroidAPKName + std::to_string(ServerAPKSize());
}

bool DownloadService::IsFileDownloadedFromServer(const std::string& file) const {
    std::string key = file;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return downloadedFromServer_.count(key) != 0;
}
