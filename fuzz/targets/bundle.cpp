// The ".xab" bundle reader: header, index, CRCs, and every asset decoded
// from it (templates, scenes, materials, pictures, sprites, manifests...).
// A damaged bundle or asset is refused with a reason, never a crash.
//
// Mutations almost never keep a CRC right, so each input is also read with
// its index and payload CRCs recomputed: that lets the fuzzer reach the
// index fields and the asset decoders behind the checks.
#include <cstring>
#include <string>

#include <zlib.h>

#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleFile.h"
#include "fuzz/FuzzSupport.h"

namespace {

uint32_t Crc(std::string_view s) {
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(s.data()),
                                       static_cast<uInt>(s.size())));
}

uint64_t Le(const std::string& s, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(uint8_t(s[at + i])) << (8 * i);
    return v;
}

void PutLe32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// Walks the index as the format lays it out, setting every payload CRC that
// lies within the file, then the index CRC.
std::string WithCrcsFixed(std::string file) {
    const size_t header = engine::kBundleHeaderSize;
    if (file.size() < header) return file;
    const uint64_t count = Le(file, 8, 4), indexSize = Le(file, 12, 4);
    if (indexSize > file.size() - header) return file;
    const size_t end = header + indexSize;
    size_t p = header;
    for (uint64_t i = 0; i < count; ++i) {
        if (end - p < 2) break;
        p += 2 + Le(file, p, 2);
        if (p > end || end - p < 3) break;
        p += 1;
        p += 2 + Le(file, p, 2);
        if (p > end || end - p < 20) break;
        const uint64_t offset = Le(file, p, 8), size = Le(file, p + 8, 8);
        if (offset <= file.size() && size <= file.size() - offset)
            PutLe32(file, p + 16, Crc(std::string_view(file).substr(offset, size)));
        p += 20;
    }
    PutLe32(file, 16, Crc(std::string_view(file).substr(header, indexSize)));
    return file;
}

void Read(std::string bytes) {
    std::string error;
    auto bundle = engine::AssetBundle::LoadFromMemory(std::move(bytes), "fuzz.xab", &error);
    if (!bundle) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    for (const auto& name : bundle->GetAllAssetNames()) FUZZ_CHECK(bundle->Contains(name));
    (void)bundle->LoadAllAssets();
    bundle->Unload(true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velto_fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(velto_fuzz::Text(data, size));
    std::string fixed = WithCrcsFixed(bytes);
    Read(bytes);
    if (fixed != bytes) Read(std::move(fixed));
    return 0;
}
