/*
 * Exercises ResourceManager with bundles that are built in memory and written to a packaged
 * folder, a writable folder or both. Small helpers turn texts, templates and scripts into bundle
 * bytes; a test then asks for a content path and checks the object, the cached record or the log.
 * The two folders compete for the same names, so several tests pin down which one wins and when a
 * changed file is noticed. Tests about dependencies load the manifest before they ask for a
 * dependent bundle. The log accumulates within a test and is cleared where a later message must be
 * new.
 */
#include "host/resources/ResourceManager.h"

#include <gtest/gtest.h>

#include "ResourcesFixture.h"
#include "engine/files/Storage.h"
#include "host/input/TouchDispatcher.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"

namespace {

using velto_test::Assets;
using velto_test::ResourcesFixture;

// Entry names go into the bundle exactly as given, so callers pass the full in-bundle name that
// GetBundlePath would produce, not the short content path.
std::string TextBundle(const std::vector<std::pair<std::string, std::string>>& files) {
    engine::BundleWriter w;
    for (auto& [name, text] : files) w.Add(name, engine::AssetKind::Text, text);
    return w.Serialize();
}

std::string ConfigBundle(const std::string& text) {
    return TextBundle({{"assets/standaloneresources/data/config/consttable.xml", text}});
}

std::string PrefabBundle(const std::string& path, const std::string& tag) {
    engine::BundleWriter w;
    w.Add("assets/standaloneresources/prefabs/" + path + ".prefab", engine::AssetKind::Template,
          velto_test::CompiledTemplate(velto_test::TemplateJson(path.substr(path.rfind('/') + 1), tag)));
    return w.Serialize();
}

// Script keys keep their case and their "Lua/" prefix, which the lookups in the script tests
// depend on. The type name is stored with the Data entry in addition to its bytes.
std::string ScriptsBundle() {
    ScriptAsset scripts;
    scripts.AddScript("Lua/GameLogic/Main.lua", "print('main')");
    scripts.AddScript("Lua/Common/Util.lua", "return {}");
    engine::BundleWriter w;
    w.Add("scripts.asset", engine::AssetKind::Data, scripts.Serialize(), ScriptAsset::TypeName);
    return w.Serialize();
}

struct ResourceManagerTest : ::testing::Test, ResourcesFixture {
    using ResourcesFixture::ResourcesFixture;
};

// Pins the mapping from a content path to a bundle file and an entry name. The general rule cuts
// at the last slash: "sounds/ui/click.mp3" gives the bundle "sounds/ui.xab", while the entry keeps
// the whole path behind the assets prefix.
TEST(ResourcePathsTest, BundlePathOfLogicalPaths) {
    struct Case {
        const char* path;
        const char* bundle;
        const char* asset;
    };
    // Three rows leave the general rule: scripts.asset and the manifest get entry names without
    // the assets prefix, and uilayout.xml is moved out of 2d/gui into a bundle of its own. A path
    // with no slash has no folder part, so its bundle is just ".xab".
    const Case cases[] = {
        {"data/config/consttable.xml", "data/config.xab", "assets/standaloneresources/data/config/consttable.xml"},
        {"scripts.asset", "scripts.xab", "scripts.asset"},
        {"dependency/assetbundlemanifest", "dependency.xab", "assetbundlemanifest"},
        {"prefabs/scene/new_home_island", "prefabs/scene.xab", "assets/standaloneresources/prefabs/scene/new_home_island"},
        {"2d/gui/uilayout.xml", "uilayout.xab", "assets/standaloneresources/uilayout/uilayout.xml"},
        {"common/shaders/guidemask.shader", "common/shaders.xab", "assets/standaloneresources/common/shaders/guidemask.shader"},
        {"uiatlas/common/btn_ok", "uiatlas/common.xab", "assets/standaloneresources/uiatlas/common/btn_ok"},
        {"sounds/ui/click.mp3", "sounds/ui.xab", "assets/standaloneresources/sounds/ui/click.mp3"},
        {"readme", ".xab", "assets/standaloneresources/readme"},
        {"prefabs", ".xab", "assets/standaloneresources/prefabs"},
    };
    for (auto& c : cases) {
        std::string asset;
        // One call gives two results: the bundle path is returned and the entry name is written
        // into the second argument.
        EXPECT_EQ(ResourceManager::GetBundlePath(c.path, asset), c.bundle) << c.path;
        EXPECT_EQ(asset, c.asset) << c.path;
    }
}

TEST_F(ResourceManagerTest, SharedBundles) {
    // The content path counts as shared because "common/" occurs inside it, although the file name
    // itself says nothing about sharing.
    EXPECT_TRUE(rm().IsSharedResources("uiatlas/common/btn_ok"));
    EXPECT_FALSE(rm().IsSharedResources("uiatlas/common.xab"));  // the bundle path has no "common/"
    EXPECT_TRUE(rm().IsSharedResources("data/config.xab"));
    EXPECT_TRUE(rm().IsSharedResources("uilayout.xab"));
    // The capital letters show that the test for shared names ignores case.
    EXPECT_TRUE(rm().IsSharedResources("Common/Fonts.xab"));
    EXPECT_FALSE(rm().IsSharedResources("data/datatable.xab"));
    EXPECT_FALSE(rm().IsSharedResources("prefabs/scene.xab"));
}

TEST_F(ResourceManagerTest, DataFilesComeFromTheWritableFolderFirstThenTheBundle) {
    storage.WritePackage({{"data/config.xab", ConfigBundle("<from-bundle/>")}});
    // value_or turns a missing file into an empty string, so a failed read shows up as a mismatch
    // instead of an access to an empty optional.
    EXPECT_EQ(ResourceManager::GetFileData("Data/Config/ConstTable.xml").value_or(""), "<from-bundle/>");
    WriteData("Data/Config/ConstTable.xml", "<from-data/>");
    EXPECT_EQ(ResourceManager::GetFileData("Data/Config/ConstTable.xml").value_or(""), "<from-data/>");
    // The writable test takes the path as given; the bundle lower-cases it.
    EXPECT_EQ(ResourceManager::GetFileData("data/config/ConstTable.xml").value_or(""), "<from-bundle/>");
    EXPECT_EQ(ResourceManager::GetFileText("Data/Config/ConstTable.xml", true).value_or(""), "<from-data/>");
    EXPECT_FALSE(ResourceManager::GetFileText("Data/Config/Missing.xml", true));
    EXPECT_FALSE(ResourceManager::GetFileData("Data/Config/Missing.xml"));
    // A parent step, an absolute path, backslashes and an empty segment must each give none from
    // both readers.
    for (const char* bad : {"../velto.bytes", "/etc/passwd", "Data\\Config\\x.xml", "Data//x"}) {
        EXPECT_FALSE(ResourceManager::GetFileData(bad)) << bad;
        EXPECT_FALSE(ResourceManager::GetFileText(bad, true)) << bad;
    }
    // The explicit length of 8 keeps the zero byte and the "b" after it. Without it the string
    // would end at "Data/a" and the embedded zero would go untested.
    EXPECT_FALSE(ResourceManager::GetFileData(std::string("Data/a\0b", 8)));
}

TEST_F(ResourceManagerTest, ADownloadedBundleOverridesThePackagedOneEvenWhenAlreadyOpen) {
    storage.WritePackage({{"data/config.xab", ConfigBundle("<packaged/>")}});
    auto first = rm().LoadAsset<engine::TextAsset>("Data/Config/ConstTable.xml", true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(), "<packaged/>");
    // The record is held across the update on purpose, so that the test can see the manager close
    // it once the newer file takes over.
    auto record = rm().GetAssetBundleData("data/config.xab");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->_path, engine::Storage::PackageAssetsPath() + "data/config.xab");

    // The update writes the new bundle while the packaged one is open.
    WriteData("data/config.xab", ConfigBundle("<downloaded/>"));
    auto second = rm().LoadAsset<engine::TextAsset>("Data/Config/ConstTable.xml", true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text(), "<downloaded/>");
    // The path tells which folder won: the same bundle name now resolves to the writable copy,
    // while the packaged file is still on disk.
    EXPECT_EQ(rm().GetAssetBundleData("data/config.xab")->_path, engine::Storage::WritablePath() + "data/config.xab");
    EXPECT_FALSE(record->AssetbundleFile);  // the stale record was closed
    EXPECT_EQ(first->text(), "<packaged/>");  // what callers held stays valid

    // A second download over the same writable file is seen too.
    WriteData("data/config.xab", ConfigBundle("<downloaded again, longer/>"));
    EXPECT_EQ(rm().LoadAsset<engine::TextAsset>("data/config/consttable.xml", true)->text(),
              "<downloaded again, longer/>");
}

TEST_F(ResourceManagerTest, PathsAreLowerCasedSoMixedCaseSharesOneRecord) {
    storage.WritePackage({{"data/config.xab", ConfigBundle("x")}});
    ASSERT_TRUE(rm().LoadAsset<engine::TextAsset>("Data/Config/ConstTable.xml", true));
    ASSERT_TRUE(rm().LoadAsset<engine::TextAsset>("DATA/config/consttable.XML", true));
    // Two loads with different spellings must leave one cache entry. Two records for one file
    // would let an unload by one spelling leave the other open.
    EXPECT_EQ(rm()._SystemBundles.size(), 1u);
    EXPECT_EQ(rm().GetAssetBundleData("Data/Config.XAB"), rm().GetAssetBundleData("data/config.xab"));
    EXPECT_EQ(rm().GetAssetbundle("DATA/CONFIG.xab", false).front(), rm().GetAssetBundleData("data/config.xab"));
    auto held = rm().GetAssetBundleData("data/config.xab");
    // The name is spelled differently from the one used to look up the held record, so this also
    // shows that unloading lower-cases its argument.
    rm().UnloadAllAssetsInAssetBundle("Data/Config.xab", true);
    EXPECT_TRUE(rm()._SystemBundles.empty());
    // A record held after it left the cache is closed, not dangling.
    EXPECT_FALSE(held->AssetbundleFile);
    EXPECT_FALSE(held->LoadAsset<engine::TextAsset>("assets/standaloneresources/data/config/consttable.xml"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "2 Invalid AssetBundleFile in path"));
}

TEST_F(ResourceManagerTest, CachedObjectOfAnotherKindIsNoneAndStaysCached) {
    engine::BundleWriter w;
    w.Add("assets/standaloneresources/data/misc/thing.xml", engine::AssetKind::Text, "t");
    storage.WritePackage({{"data/misc.xab", w.Serialize()}});
    // Filling the record's object cache first matters: the next request then meets an object
    // already loaded as text instead of loading the entry itself.
    rm().LoadAllAssetsInAssetBundle("data/misc.xab");
    auto record = rm().GetAssetBundleData("data/misc.xab");
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->LoadAsset<ScriptAsset>("assets/standaloneresources/data/misc/thing.xml"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "1 Invalid AssetBundleFile in path"));
    // The mismatched request must not evict or replace the cached object, so asking again with the
    // right type still succeeds.
    EXPECT_TRUE(record->LoadAsset<engine::TextAsset>("assets/standaloneresources/data/misc/thing.xml"));
}

TEST_F(ResourceManagerTest, BrokenBundlesGiveNoneAndAreRetriedOnceFixed) {
    std::string cut = ConfigBundle("<ok/>");
    // Dropping the last three bytes gives a file that starts like a valid bundle but ends early,
    // which is a different failure from the plain garbage tried further down.
    cut.resize(cut.size() - 3);
    WriteData("data/config.xab", cut);
    EXPECT_FALSE(rm().LoadAsset<engine::TextAsset>("data/config/consttable.xml", true));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "truncated"));
    EXPECT_TRUE(rm()._SystemBundles.empty());  // not cached for good
    WriteData("data/config.xab", "garbage");
    EXPECT_FALSE(rm().LoadAsset<engine::TextAsset>("data/config/consttable.xml", true));
    // The same path is written a third time. This load can only succeed because neither failure
    // was remembered.
    WriteData("data/config.xab", ConfigBundle("<ok/>"));
    auto fixed = rm().LoadAsset<engine::TextAsset>("data/config/consttable.xml", true);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->text(), "<ok/>");
    // Content paths that would leave the content folders never open a file.
    EXPECT_FALSE(rm().LoadAsset<engine::TextAsset>("../../etc/passwd", true));
    // A refused path gives an empty list, not a list holding a closed record, so callers must
    // check the size before taking the first element.
    EXPECT_TRUE(rm().GetAssetbundle("../secret.xab", false).empty());
    EXPECT_TRUE(rm().GetAssetbundle("/abs.xab", false).empty());
}

// The chain is prefabs, then shaders, then fonts, and fonts is left out of the package at first.
// The test runs the failing load, supplies the file and repeats the request without reloading the
// manifest.
TEST_F(ResourceManagerTest, DependenciesOpenBeforeTheirDependentAndMissingOnesGiveNone) {
    storage.WritePackage({
        {"dependency.xab", velto_test::ManifestBundle({{"prefabs.xab", {"common/shaders.xab"}},
                                                        {"common/shaders.xab", {"common/fonts.xab"}},
                                                        {"common/fonts.xab", {}}})},
        {"prefabs.xab", PrefabBundle("box", "b")},
        {"common/shaders.xab", TextBundle({{"s", "shader"}})},
    });
    rm().LoadAssetBundleDependency();
    ASSERT_EQ(rm()._DependencyABManifest.size(), 3u);
    // The manifest lists only shaders for prefabs.xab, yet the answer also holds fonts, which
    // shaders needs. The list is transitive and puts the deepest dependency first, so opening it
    // from front to back meets every need in time.
    EXPECT_EQ(*rm().GetAssetBundleDependency("prefabs.xab"),
              (std::vector<std::string>{"common/fonts.xab", "common/shaders.xab"}));
    // fonts is missing: the template is none, with the cause logged.
    log.Clear();
    EXPECT_FALSE(rm().LoadAsset<engine::GameObjectTemplate>("prefabs/box", true));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "missing its dependency common/fonts.xab"));
    EXPECT_FALSE(rm().LoadGameObject("prefabs/box"));

    WriteData("common/fonts.xab", TextBundle({{"f", "font"}}));
    // Clearing here keeps the open lines of the failed attempt out of the order check below.
    log.Clear();
    // With true the result holds the requested bundle and its dependencies; with false, as checked
    // later, only the bundle itself. The requested one is at index 0 although it is opened last,
    // so the result order is not the opening order.
    auto records = rm().GetAssetbundle("prefabs.xab", true);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]->_path, engine::Storage::PackageAssetsPath() + "prefabs.xab");
    EXPECT_TRUE(records[1]->IsBaseDependicy);
    // Opened in dependency order: fonts, shaders, then the prefab bundle.
    std::vector<std::string> opened;
    // Keeps only the lines that start with "open bundle " and cuts each to its file name, so the
    // comparison does not depend on the folder a bundle came from.
    for (auto& line : log.Lines())
        if (line.text.rfind("open bundle ", 0) == 0) opened.push_back(line.text.substr(line.text.rfind('/') + 1));
    EXPECT_EQ(opened, (std::vector<std::string>{"fonts.xab", "shaders.xab", "prefabs.xab"}));
    EXPECT_EQ(rm().GetAssetbundle("prefabs.xab", false).size(), 1u);
    EXPECT_TRUE(rm().LoadGameObject("prefabs/box"));
}

// A manifest that cannot be used must leave the last good dependency map in place, since later
// loads still rely on it.
TEST_F(ResourceManagerTest, ACyclicOrMissingManifestKeepsTheMap) {
    rm().LoadAssetBundleDependency();  // none at all: stays empty
    EXPECT_TRUE(rm()._DependencyABManifest.empty());
    storage.WritePackage({{"dependency.xab", velto_test::ManifestBundle({{"a.xab", {"b.xab"}}, {"b.xab", {}}})}});
    rm().LoadAssetBundleDependency();
    EXPECT_EQ(rm()._DependencyABManifest.size(), 2u);

    // Here a needs b and b needs a, so no opening order exists. The file goes to the writable
    // folder, where it takes precedence over the good packaged manifest.
    engine::BundleWriter w;
    w.Add("assetbundlemanifest", engine::AssetKind::Manifest,
          R"({"bundles": [{"name": "a.xab", "dependencies": ["b.xab"]}, {"name": "b.xab", "dependencies": ["a.xab"]}]})");
    WriteData("dependency.xab", w.Serialize());
    log.Clear();
    rm().LoadAssetBundleDependency();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "cyclic"));
    EXPECT_EQ(rm()._DependencyABManifest.size(), 2u);
    // The earlier answer still stands: a.xab needs b.xab and nothing more.
    EXPECT_EQ(*rm().GetAssetBundleDependency("a.xab"), std::vector<std::string>{"b.xab"});
}

// Sets up one bundle for each reason to stay open, plus one with no reason, and runs the pass
// twice: first with one live object, then with none.
TEST_F(ResourceManagerTest, UnusedPassClosesExactlyTheUnusedBundles) {
    storage.WritePackage({
        {"dependency.xab", velto_test::ManifestBundle({{"prefabs/live.xab", {"prefabs/base.xab"}},
                                                        {"prefabs/base.xab", {}},
                                                        {"prefabs/dead.xab", {}},
                                                        {"common/pieces.xab", {}}})},
        {"prefabs/live.xab", PrefabBundle("live/a", "live")},
        {"prefabs/base.xab", PrefabBundle("base/b", "base")},
        {"prefabs/dead.xab", PrefabBundle("dead/c", "dead")},
        {"common/pieces.xab", TextBundle({{"assets/standaloneresources/common/pieces/p.prefab", "x"}})},
        {"data/table.xab", TextBundle({{"assets/standaloneresources/data/table/t.txt", "t"}})},
    });
    // The packaged common/pieces.xab holds its entry as text, from which no object can be made.
    // This writable copy has a template under the same name and overrides it.
    engine::BundleWriter common;
    common.Add("assets/standaloneresources/common/pieces/p.prefab", engine::AssetKind::Template,
               velto_test::CompiledTemplate(velto_test::TemplateJson("p", "p")));
    WriteData("common/pieces.xab", common.Serialize());
    rm().LoadAssetBundleDependency();

    auto* live = rm().LoadGameObject("prefabs/live/a");
    auto* base = rm().LoadGameObject("prefabs/base/b");
    auto* dead = rm().LoadGameObject("prefabs/dead/c");
    auto* shared = rm().LoadGameObject("common/pieces/p");
    ASSERT_TRUE(live && base && dead && shared);
    EXPECT_EQ(live->name(), "a");  // "(Clone)" cut
    EXPECT_EQ(live->GetComponent<velto_test::Tag>()->value, "live");
    ASSERT_TRUE(rm().LoadAsset<engine::TextAsset>("data/table/t.txt", true));
    // The object made from base is destroyed too, so the only thing that can keep prefabs/base.xab
    // open is that the live bundle depends on it.
    world.Destroy(base);
    world.Destroy(dead);
    world.Destroy(shared);
    Step(0.02);
    // The manifest's own bundle is closed before the pass. The dependency map has to outlive it,
    // or base would be closed under the live object.
    rm().UnloadAllAssetsInAssetBundle("dependency.xab", true);

    rm().RemoveAllUnusedAssetbundles();
    EXPECT_FALSE(rm().GetAssetBundleData("prefabs/dead.xab"));     // nothing of it lives
    EXPECT_TRUE(rm().GetAssetBundleData("prefabs/live.xab"));      // a live object
    EXPECT_TRUE(rm().GetAssetBundleData("prefabs/base.xab"));      // a dependency of a live bundle
    EXPECT_TRUE(rm().GetAssetBundleData("common/pieces.xab"));     // shared
    EXPECT_TRUE(rm().GetAssetBundleData("data/table.xab"));        // never instantiated from
    EXPECT_TRUE(live->GetComponent<velto_test::Tag>());

    world.Destroy(live);
    Step(0.02);
    auto* touches = TouchDispatcher::Create();
    // The value -1 differs from the current fixed time, so the check after the pass proves that
    // the pass itself wrote the time.
    touches->SetLastTouchEventTime(-1);
    rm().RemoveAllUnusedAssetbundles();
    EXPECT_FLOAT_EQ(touches->LastTouchEventTime(), float(engine.time().fixedTime));  // counts as touch activity
    touches->Terminate();
    // With the last object gone, live and base close in the same pass: base is not held for
    // another round by a dependent that is itself being closed.
    EXPECT_FALSE(rm().GetAssetBundleData("prefabs/live.xab"));
    EXPECT_FALSE(rm().GetAssetBundleData("prefabs/base.xab"));
    EXPECT_TRUE(rm().GetAssetBundleData("common/pieces.xab"));
}

// Lookups add the "Lua/" prefix when it is absent, so both spellings of Main.lua reach one script.
// Unlike bundle paths, script keys are not lower-cased: "gamelogic/main.lua" is searched as
// "Lua/gamelogic/main.lua" and not found.
TEST_F(ResourceManagerTest, LuaScriptBytesFromTheContainer) {
    storage.WritePackage({{"scripts.xab", ScriptsBundle()}});
    EXPECT_EQ(rm().GetLuaScriptFileData("Lua/GameLogic/Main.lua").value_or(""), "print('main')");
    EXPECT_EQ(rm().GetLuaScriptFileData("GameLogic/Main.lua").value_or(""), "print('main')");
    EXPECT_FALSE(rm().GetLuaScriptFileData("gamelogic/main.lua"));
    EXPECT_TRUE(log.Contains("Lua/gamelogic/main.lua scriptPath not exists"));
    // Closing the bundle with its assets kills the container; the next read opens it again.
    auto container = rm()._ScriptList;
    rm().UnloadAllAssetsInAssetBundle("scripts.xab", true);
    EXPECT_TRUE(container->IsDestroyed());
    EXPECT_EQ(rm().GetLuaScriptFileData("Common/Util.lua").value_or(""), "return {}");
    EXPECT_NE(rm()._ScriptList, container);
}

TEST_F(ResourceManagerTest, MissingOrDamagedScriptContainerGivesNoneWithAnError) {
    EXPECT_FALSE(rm().GetLuaScriptFileData("GameLogic/Main.lua"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "script container"));
    engine::BundleWriter w;
    w.Add("scripts.asset", engine::AssetKind::Data, std::string("\xff\xff\xff\x7f", 4), ScriptAsset::TypeName);
    storage.WritePackage({{"scripts.xab", w.Serialize()}});
    // Both failures log the same words, so without this the message from the absent bundle would
    // satisfy the check for the unreadable one.
    log.Clear();
    EXPECT_FALSE(rm().GetLuaScriptFileData("GameLogic/Main.lua"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "script container"));
}

TEST(ScriptAssetTest, StoredFormRoundTripsAndTruncationsAreRefused) {
    ScriptAsset s;
    s.AddScript("Lua/A.lua", "a");
    s.AddScript("Lua/A.lua", "second");  // a repeated key keeps the first
    // The length of 2 keeps the leading zero byte, which shows that script bytes are stored by
    // length and not as a terminated string.
    s.AddScript("Lua/B.lua", std::string("\0b", 2));
    const std::string bytes = s.Serialize();
    auto back = ScriptAsset::Deserialize("scripts.asset", bytes);
    ASSERT_TRUE(back);
    back->Sort();
    EXPECT_EQ(back->GetScript("Lua/A.lua").value_or(""), "a");
    EXPECT_EQ(back->GetScript("Lua/B.lua").value_or(""), std::string("\0b", 2));
    // Tries each proper prefix, from no bytes up to one byte short of the full form. Together with
    // the extra byte below, this pins that the input must be consumed exactly.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(ScriptAsset::Deserialize("s", std::string_view(bytes).substr(0, n))) << n;
    EXPECT_FALSE(ScriptAsset::Deserialize("s", bytes + "x"));
}

TEST_F(ResourceManagerTest, TerminationClosesEveryBundleWithItsAssets) {
    storage.WritePackage({{"data/config.xab", ConfigBundle("x")}});
    auto text = rm().LoadAsset<engine::TextAsset>("data/config/consttable.xml", true);
    ASSERT_TRUE(text);
    rm().Terminate();
    EXPECT_TRUE(text->IsDestroyed());
}

TEST_F(ResourceManagerTest, DownloadTestFollowsTheFlag) {
    EXPECT_FALSE(rm().IsFileDownloadedFromServer("data.xab"));
    // Once the flag is set, the answer is true even for a name that was never written.
    rm().IsAllFileDataDownloadFromServer = true;
    EXPECT_TRUE(rm().IsFileDownloadedFromServer("anything"));
}

}  // namespace

namespace {

TEST_F(ResourceManagerTest, ShadersAreFoundByContentPathFromTheirAssetSource) {
    engine::BundleWriter w;
    w.Add("assets/standaloneresources/common/shaders/gaussianblur.shader", engine::AssetKind::Shader,
          "Shader \"Custom/GaussianBlur\" { Properties { _MainTex (\"t\", 2D) = \"white\" {} _blurSize (\"b\", Float) = 3 } }");
    w.Add("assets/standaloneresources/common/shaders/broken.shader", engine::AssetKind::Shader, "not a shader");
    storage.WritePackage({{"common/shaders.xab", w.Serialize()}});
    // The shader is found by its content path in mixed case, while its name comes from the source
    // text inside the entry.
    auto s = engine::Shader::Find("Common/Shaders/GaussianBlur.shader");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, "Custom/GaussianBlur");
    EXPECT_EQ(s->passCount(), 2);  // the built-in passes of that name
    engine::Material m("Common/Shaders/GaussianBlur.shader");
    // The material takes its starting value from the default in the Properties block, here 3.
    EXPECT_FLOAT_EQ(m.GetFloat("_blurSize"), 3);
    // This entry exists but does not parse, while the next one does not exist; callers get none in
    // both cases.
    EXPECT_FALSE(engine::Shader::Find("Common/Shaders/Broken.shader"));
    EXPECT_FALSE(engine::Shader::Find("Common/Shaders/Missing.shader"));
    // Drops the registered shaders so that later tests do not find ones from this test's bundle.
    engine::Shader::ResetRegistry();
}

}  // namespace
