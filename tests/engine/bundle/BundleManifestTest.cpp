/*
 * Checks the lists of which bundle needs which others. Complete turns direct dependencies into
 * full lists in load order, ToJson writes them, and Parse reads them back for lookup by bundle
 * name. Both Complete and Parse refuse cycles, since no load order could satisfy them.
 */
#include "engine/bundle/BundleManifest.h"

#include <gtest/gtest.h>

namespace {

using engine::BundleManifest;
using List = std::vector<BundleManifest::Entry>;

TEST(BundleManifestTest, CompleteListsPutDependenciesOfDependenciesFirst) {
    // The scene names the atlas before the shaders, but the atlas itself needs the shaders, so
    // they come first in the completed list. They are reached by two ways and still listed once.
    const List direct = {{"prefabs/scene.xab", {"uiatlas/common.xab", "common/shaders.xab"}},
                         {"uiatlas/common.xab", {"common/shaders.xab"}},
                         {"common/shaders.xab", {}}};
    List complete;
    std::string error;
    ASSERT_TRUE(BundleManifest::Complete(direct, complete, &error)) << error;
    ASSERT_EQ(complete.size(), 3u);
    EXPECT_EQ(complete[0].second, (std::vector<std::string>{"common/shaders.xab", "uiatlas/common.xab"}));
    EXPECT_EQ(complete[1].second, (std::vector<std::string>{"common/shaders.xab"}));
    EXPECT_TRUE(complete[2].second.empty());

    auto m = BundleManifest::Parse("assetbundlemanifest", BundleManifest::ToJson(complete), &error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->GetAllAssetBundles(), (std::vector<std::string>{"prefabs/scene.xab", "uiatlas/common.xab", "common/shaders.xab"}));
    EXPECT_EQ(m->GetAllDependencies("uiatlas/common.xab"), complete[1].second);
    // An unknown bundle gives an empty list, the same answer as for a bundle without dependencies.
    EXPECT_TRUE(m->GetAllDependencies("nothere.xab").empty());
}

TEST(BundleManifestTest, CyclesAndUnknownBundlesAreRefused) {
    List complete;
    std::string error;
    EXPECT_FALSE(BundleManifest::Complete({{"a.xab", {"b.xab"}}, {"b.xab", {"a.xab"}}}, complete, &error));
    EXPECT_NE(error.find("cyclic"), std::string::npos);
    // A bundle needing itself, one needing an unlisted bundle, and a name listed twice are refused
    // too.
    EXPECT_FALSE(BundleManifest::Complete({{"a.xab", {"a.xab"}}}, complete, &error));
    EXPECT_FALSE(BundleManifest::Complete({{"a.xab", {"ghost.xab"}}}, complete, &error));
    EXPECT_FALSE(BundleManifest::Complete({{"a.xab", {}}, {"a.xab", {}}}, complete, &error));
}

TEST(BundleManifestTest, BadManifestsParseToNone) {
    // The cases go from a wrong JSON shape, through paths that lead out of the bundle folder, to
    // dependency loops of two bundles and of one.
    const char* cases[] = {
        "",
        "[]",
        R"({"bundles": 3})",
        R"({"bundles": [{"dependencies": []}]})",
        R"({"bundles": [{"name": "../x.xab"}]})",
        R"({"bundles": [{"name": "a.xab", "dependencies": ["/etc/passwd"]}]})",
        R"({"bundles": [{"name": "a.xab", "dependencies": "b.xab"}]})",
        R"({"bundles": [{"name": "a.xab", "dependencies": ["b.xab"]}, {"name": "b.xab", "dependencies": ["a.xab"]}]})",
        R"({"bundles": [{"name": "a.xab", "dependencies": ["a.xab"]}]})",
    };
    for (const char* text : cases) {
        std::string error;
        EXPECT_FALSE(BundleManifest::Parse("m", text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace
