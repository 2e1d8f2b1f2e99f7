// A bundle file from outside: the index, every payload, and every asset
// decoded from it (pictures, sprites, templates, scenes, the manifest).
// Half the inputs are taken as whole files; the other half are cut into
// entries and written as a valid bundle, so mutations reach the decoders
// behind the checksums.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleFile.h"

namespace {

std::string Structured(std::string_view in) {
    engine::BundleWriter w;
    int n = 0;
    while (in.size() >= 3 && n < 8) {
        const auto kind = static_cast<uint8_t>(in[0] % 12 + 1);
        const size_t len = std::min<size_t>(static_cast<uint8_t>(in[1]) * 16u + static_cast<uint8_t>(in[2]), in.size() - 3);
        // Names repeat so sprites find textures and lookups by stem match.
        const std::string name = "a" + std::to_string(n % 3) + ".png";
        w.Add(name, static_cast<engine::AssetKind>(kind), std::string(in.substr(3, len)), "ScriptAsset");
        in.remove_prefix(3 + len);
        ++n;
    }
    return w.Serialize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string file = data[0] & 1 ? Structured(in) : std::string(in);
    auto bundle = engine::AssetBundle::LoadFromMemory(std::move(file), "fuzz");
    if (!bundle) return 0;
    for (auto& name : bundle->GetAllAssetNames()) bundle->LoadAsset(name, nullptr, nullptr);
    bundle->LoadAllAssets();
    bundle->Unload(true);
    return 0;
}
