// The version manifest reader: bytes from the package, the data folder or
// the server. A manifest that parses must write back to bytes that parse to
// the same manifest, and differ from itself in nothing.
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "host/update/AbVersion.h"
#include "host/update/VersionGenerator.h"

using VeltoEngine::AbVersion;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velto_fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AbVersion manifest(std::vector<uint8_t>(data, data + size));
    if (!manifest.Parsed()) {
        FUZZ_CHECK(manifest.fileMD5DataList.empty() && manifest.ResourceVersion == 0);
        return 0;
    }
    for (const auto& [key, entry] : manifest.fileMD5DataList) FUZZ_CHECK(AbVersion::IsValidKey(key));

    auto bytes = manifest.ToBytes();
    FUZZ_CHECK(bytes.has_value());
    AbVersion again(std::move(*bytes));
    FUZZ_CHECK(again.Parsed());
    FUZZ_CHECK(again.ResourceVersion == manifest.ResourceVersion && again.CodeVersion == manifest.CodeVersion &&
               again.APPSize == manifest.APPSize);
    FUZZ_CHECK(again.fileMD5DataList == manifest.fileMD5DataList);

    uint64_t total = 0;
    FUZZ_CHECK(VeltoEngine::VersionGenerator::Instance.GetVersionDiff(again, manifest, total).empty());
    FUZZ_CHECK(total == 0);
    FUZZ_CHECK(VeltoEngine::VersionGenerator::Instance.GetRemovedFiles(again, manifest).empty());
    return 0;
}
