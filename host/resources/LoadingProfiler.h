#pragma once
// The loading state of the start-up, shared by the update service, the
// preload and the boot component.
#include <cstdint>
#include <string>

enum class LoadingState : int32_t {
    UnzipResources = 0,
    DownloadingConfig = 1,
    DownloadingVersionData = 2,
    CompareVersion = 3,
    DownloadingFile = 4,
    InitializingResource = 5,
    InitializingOK = 6,
};

struct LoadingProfiler {
    LoadingState state = LoadingState::UnzipResources;
    std::string filename;
    uint32_t maxSize = 0;
    uint32_t currentSize = 0;
};
