#pragma once
// Content access and the start-up's loading state.
// Waits on the bundle cache and content paths; filled by its own subsystem.
// What is here: the two root paths, data-file reads (writable folder first,
// then the package), the loading-state record with its setters, and a
// preload that only reports its progress.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "host/core/GloablConfig.h"
#include "host/core/StageAllSceneSingleton.h"
#include "host/resources/LoadingProfiler.h"

class ResourceManager : public VeltoEngine::StageAllSceneSingleton<ResourceManager> {
public:
    // The global configuration; its download waits on the update service.
    GloablConfig Config;

    static std::string PackagePath();
    static std::string DataFolder();
    // Package path + "!assets/".
    static std::string BasePathURL();
    // Data folder + "/".
    static std::string WriteablePath();

    // The bytes of a content file: the writable copy when there is one,
    // else the packaged one; none when neither exists or the path is unsafe.
    static std::optional<std::string> GetFileData(const std::string& path);

    LoadingProfiler SystemLoadingState() const { return _SystemLoadingState; }
    // Each stores state and file, changes currentSize (+=, =, -=), keeps the
    // old total when maxSize is 0, then broadcasts "LoadingCallBack".
    void SetSystemLoadingState(LoadingState state, const std::string& filename, uint32_t thisSize, uint32_t maxSize);
    void SetSystemLoadingState2(LoadingState state, const std::string& filename, uint32_t thisSize,
                                uint32_t maxSize);
    void SetSystemLoadingState3(LoadingState state, const std::string& filename, uint32_t thisSize,
                                uint32_t maxSize);

    // Waits on the bundle cache; filled by its own subsystem.
    void UnloadAllAssetsInAssetBundle(const std::string& name, bool unloadAllLoadedObjects);
    // The system-data preload. Waits on the bundle cache and the script
    // host: for now it loads the constant table and reports the phase's
    // progress through to InitializingOK.
    engine::Task LoadSystemBaseDataAysn();

private:
    void Store(LoadingState state, const std::string& filename, uint32_t maxSize);
    LoadingProfiler _SystemLoadingState;
    bool _DataLoaded = false;
};
