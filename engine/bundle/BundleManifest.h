#pragma once
// The bundle dependency manifest (the asset "assetbundlemanifest" in
// "dependency.xab"): every bundle of the build, in build order, with the
// complete list of bundles it depends on. Stored as JSON:
//   {"bundles": [{"name": "prefabs/scene.xab", "dependencies": ["common/shaders.xab"]}, ...]}
// A manifest whose lists form a cycle is refused: loading in dependency
// order could never finish.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/bundle/Asset.h"

namespace engine {

class BundleManifest : public Asset {
public:
    using Entry = std::pair<std::string, std::vector<std::string>>;

    BundleManifest(std::string name, std::vector<Entry> bundles)
        : Asset(std::move(name), AssetKind::Manifest), bundles_(std::move(bundles)) {}

    // None (and the reason) for bad JSON, bad names, a bundle listed twice
    // or a cycle.
    static std::shared_ptr<BundleManifest> Parse(const std::string& name, std::string_view json,
                                                 std::string* error = nullptr);
    // The JSON form of a list (the content pipeline writes it).
    static std::string ToJson(const std::vector<Entry>& bundles);
    // Complete lists from direct ones: each bundle's dependencies in the
    // order a depth-first walk meets them, dependencies of a dependency
    // first. False (and the cycle in `error`) when the lists form a cycle
    // or name an unknown bundle.
    static bool Complete(const std::vector<Entry>& direct, std::vector<Entry>& complete,
                         std::string* error = nullptr);

    std::vector<std::string> GetAllAssetBundles() const;
    // The complete dependency list of one bundle; empty when it has none or
    // is not listed.
    std::vector<std::string> GetAllDependencies(std::string_view bundle) const;
    const std::vector<Entry>& bundles() const { return bundles_; }
    static bool Accepts(AssetKind k) { return k == AssetKind::Manifest; }

protected:
    void Release() override { bundles_.clear(); }

private:
    std::vector<Entry> bundles_;
};

}  // namespace engine
