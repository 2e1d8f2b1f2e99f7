// The bundle dependency manifest (JSON in "dependency.xab"). One that is
// taken has no cycle, no bundle depending on itself, and writes back to
// JSON that reads as the same lists.
#include <string>

#include "engine/bundle/BundleManifest.h"
#include "fuzz/FuzzSupport.h"

using engine::BundleManifest;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velto_fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto manifest = BundleManifest::Parse("dependency", velto_fuzz::Text(data, size), &error);
    if (!manifest) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (const auto& name : manifest->GetAllAssetBundles())
        for (const auto& dep : manifest->GetAllDependencies(name)) FUZZ_CHECK(dep != name);
    auto again = BundleManifest::Parse("dependency", BundleManifest::ToJson(manifest->bundles()), &error);
    FUZZ_CHECK(again && again->bundles() == manifest->bundles());
    return 0;
}
