// The global configuration downloaded on every start. A file that is
// refused leaves the record exactly as it was; one that is taken can be
// looked up in every way the host does.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "host/core/GloablConfig.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velto_fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GloablConfig config;
    config.BaseHttpURL = "http://127.0.0.1:1/before/";
    config.GatewayPort = 7;
    config.AllAndroidPlatform.emplace_back("google", "id", "ads");
    const GloablConfig before = config;

    const bool taken = config.LoadConfig(std::span<const uint8_t>(data, size), "platforms/google/velto.bytes");
    if (!taken) {
        FUZZ_CHECK(config == before);
        return 0;
    }
    for (const auto& platform : config.AllAndroidPlatform) {
        auto current = config.getCurrentAndroidPlatform(platform.Name);
        if (current) FUZZ_CHECK(current->Name == platform.Name && !current->adsInfo.empty());
        (void)config.getCurrentConfigs(false, platform.adsInfo);
        (void)config.getCurrentConfigs(true, platform.adsInfo);
    }
    (void)config.FindStorePlatform();
    return 0;
}
