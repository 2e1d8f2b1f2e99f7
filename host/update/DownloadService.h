#pragma once
// Keeps the device's content in step with the resource server.
// Waits on the update service; filled by its own subsystem. What is here is
// what the start-up reads: the comparison result, the size, the list of
// files, the server's code version, and steps that only say they wait.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "host/core/StageAllSceneSingleton.h"

class Initialize;

enum class UpdateType : int32_t { None = 0, Local = 1, Server = 2, App = 3 };

class DownloadService : public VeltoEngine::StageAllSceneSingleton<DownloadService> {
public:
    UpdateType updateType = UpdateType::None;
    uint32_t updateSize = 0;
    // Files to fetch, by key. Waits on the version manifest for its entries.
    std::map<std::string, uint32_t> downloadList;
    // The boot component whose dialog reports progress and errors.
    engine::Ref<Initialize> InitializeScene;

    engine::Task LoadAPPABVersion();
    engine::Task DownloadConfig();
    engine::Task CheckABVersion();
    engine::Task DownloadAB();

    uint32_t ServerCodeVersion() const { return serverCodeVersion_; }
    uint32_t ServerAPKSize() const { return serverAPKSize_; }
    std::string APKSavePath() const;
    bool IsFileDownloadedFromServer(const std::string& file) const;

    // Stand-ins for the manifests until they exist.
    void SetServerVersionsForTest(uint32_t codeVersion, uint32_t apkSize) {
        serverCodeVersion_ = codeVersion;
        serverAPKSize_ = apkSize;
    }
    void MarkDownloadedForTest(const std::string& key) { downloadedFromServer_.insert(key); }

private:
    uint32_t serverCodeVersion_ = 0;
    uint32_t serverAPKSize_ = 0;
    std::set<std::string> downloadedFromServer_;
};
