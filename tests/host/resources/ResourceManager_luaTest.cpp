/*
 * Checks what Lua scripts see of ResourceManager through its binding. The fixture creates the
 * managers and publishes the resource manager as a Lua global; tests run Lua snippets against it
 * and compare the results with the host object. Paths, bundles, loading progress, configuration
 * and pictures are covered, including which values Lua receives as copies and how a C++ result of
 * none becomes nil.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/script/glue/GlueFixture.h"
#include "engine/bundle/BundleFile.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"
#include "host/platform/CommonConfig.h"
#include "host/resources/MemoryDataManager.h"
#include "host/resources/ResourceManager.h"
#include "host/scenes/UIManager.h"

using velto_test::TempDir;

namespace {
// The global has to be set after Create, because it is bound to the instance that exists at that
// moment.
struct ResourceManagerLuaTest : velto_test::GlueFixture {
    ResourceManagerLuaTest() {
        ResourceManager::Create();
        MemoryDataManager::Create();
        state.SetGlobal("g_ResourcesManager", ResourceManager::Instance());
    }
    // Runs before the base fixture is torn down, so the script state, the storage and the world
    // still exist while the managers close. The null checks allow for a test that has already
    // terminated one.
    ~ResourceManagerLuaTest() override {
        if (auto* m = MemoryDataManager::Instance()) m->Terminate();
        if (auto* m = ResourceManager::Instance()) m->Terminate();
    }
};
}  // namespace

TEST_F(ResourceManagerLuaTest, PathsAndFiles) {
    TempDir::Write(storage.DataFile("Data/Config/Notes.txt"), "downloaded");
    // The loose file exists in the data folder, yet the lookup below expects nil: script bytes
    // come from the script container, not from files like this one.
    TempDir::Write(storage.DataFile("Lua/GameLogic/Main.lua"), "-- not in the container");
    // Results are compared as strings, so expressions that give nil or a boolean go through
    // tostring. GetBundlePath hands its C++ output argument to Lua as a second return value, which
    // select(2, ...) picks out.
    struct Case {
        const char* expr;
        std::string want;
    } cases[] = {
        {"g_ResourcesManager.WriteablePath", ResourceManager::WriteablePath()},
        {"g_ResourcesManager.BasePathURL", ResourceManager::BasePathURL()},
        {"select(1, g_ResourcesManager:GetBundlePath('data/config/consttable.xml'))", "data/config.xab"},
        {"select(2, g_ResourcesManager:GetBundlePath('data/config/consttable.xml'))",
         "assets/standaloneresources/data/config/consttable.xml"},
        {"g_ResourcesManager:GetFileText('Data/Config/Notes.txt', true)", "downloaded"},
        {"g_ResourcesManager:GetFileData('Data/Config/Notes.txt')", "downloaded"},
        {"tostring(g_ResourcesManager:GetFileData('Data/Config/Missing.txt'))", "nil"},
        {"tostring(g_ResourcesManager:GetFileText('../outside.txt'))", "nil"},
        {"tostring(g_ResourcesManager:GetLuaScriptFileData('GameLogic/Main.lua'))", "nil"},
        {"tostring(g_ResourcesManager:IsFileExist(g_ResourcesManager.WriteablePath .. 'Data/Config/Notes.txt'))",
         "true"},
        {"tostring(g_ResourcesManager:IsSharedResources('uilayout.xab'))", "true"},
        {"g_ResourcesManager:GetGameObjectTypeByPath('2D/Gui/Panel') == GameObjectType.GOT_UI and 'ui'", "ui"},
        {"tostring(g_ResourcesManager:LoadGameObject('Prefabs/Missing'))", "nil"},
        // A bundle that does not open gets a closed record that is not kept; an unsafe path none.
        {"tostring(g_ResourcesManager:GetAssetbundle('missing.xab', true)[1]:CanBeUnload())", "false"},
        {"tostring(g_ResourcesManager:GetAssetBundleData('missing.xab'))", "nil"},
        {"tostring(g_ResourcesManager:GetAssetbundle('../missing.xab', true))", "nil"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval<std::string>(c.expr), c.want) << c.expr;

    // Unlike the loading state and the configuration, this property writes through to the host
    // object.
    Run("g_ResourcesManager.IsAllFileDataDownloadFromServer = true");
    EXPECT_TRUE(ResourceManager::Instance()->IsAllFileDataDownloadFromServer);
}

TEST_F(ResourceManagerLuaTest, BundlesOpenAndCloseFromLua) {
    engine::BundleWriter w;
    w.Add("assets/standaloneresources/data/config/consttable.xml", engine::AssetKind::Text, "<from-bundle/>");
    storage.WritePackage({{"data/config.xab", w.Serialize()}});
    EXPECT_EQ(Eval<std::string>("g_ResourcesManager:GetFileData('Data/Config/ConstTable.xml')"), "<from-bundle/>");
    Run("record = g_ResourcesManager:GetAssetBundleData('data/config.xab')");
    EXPECT_EQ(Eval<std::string>("record._path"), ResourceManager::BasePathURL() + "data/config.xab");
    // The list is a Lua array counted from 1, and the equality holds only if both calls give Lua
    // the same record.
    EXPECT_TRUE(Eval<bool>("g_ResourcesManager:GetAssetbundle('data/config.xab', false)[1] == record"));
    Run("g_ResourcesManager:UnloadAllAssetsInAssetBundle('data/config.xab', true)");
    EXPECT_EQ(ResourceManager::Instance()->GetAssetBundleData("data/config.xab"), nullptr);
    // Lua's record outlives the cache entry as a closed record.
    EXPECT_FALSE(Eval<bool>("record:CanBeUnload()"));
}

TEST_F(ResourceManagerLuaTest, GetGameObjectWithAnEmptyPathMakesAnObjectUnderTheParent) {
    engine::GameObject* parent = world.CreateObject("Parent");
    state.SetGlobal("parent", parent);
    // With an empty path there is no bundle to open, and none is written here; the call still
    // makes an object and attaches it to the given parent.
    Run("child = g_ResourcesManager:GetGameObject(parent, '', false)");
    auto* child = state.GetGlobal<engine::GameObject*>("child").value_or(nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent(), parent);
}

TEST_F(ResourceManagerLuaTest, LoadingStateSettersReachTheListenersAndTheCopy) {
    // Sizes build up over the calls: 10, then 10 + 5 = 15, and SetSystemLoadingState3 takes 3 off,
    // leaving 12. The maximum stays at 100 because the later calls pass 0, and the file name is
    // that of the last call. Each call notifies the listener once, which makes 3.
    Run("calls = 0 VeltoEngine.Messenger.AddListener('LoadingCallBack', function() calls = calls + 1 end) "
        "g_ResourcesManager:SetSystemLoadingState(LoadingState.DownloadingFile, 'a.xab', 10, 100) "
        "g_ResourcesManager:SetSystemLoadingState(LoadingState.DownloadingFile, 'b.xab', 5, 0) "
        "g_ResourcesManager:SetSystemLoadingState3(LoadingState.DownloadingFile, 'b.xab', 3, 0)");
    EXPECT_EQ(Eval<int>("calls"), 3);
    const LoadingProfiler p = ResourceManager::Instance()->SystemLoadingState();
    EXPECT_EQ(p.state, LoadingState::DownloadingFile);
    EXPECT_EQ(p.currentSize, 12u);
    EXPECT_EQ(p.maxSize, 100u);
    EXPECT_EQ(Eval<std::string>("g_ResourcesManager.SystemLoadingState.filename"), "b.xab");
    // Assigning the property or the copy's fields changes nothing in the host.
    Run("g_ResourcesManager.SystemLoadingState = nil "
        "local copy = g_ResourcesManager.SystemLoadingState copy.currentSize = 0");
    EXPECT_EQ(ResourceManager::Instance()->SystemLoadingState().currentSize, 12u);
}

TEST_F(ResourceManagerLuaTest, ThePreloadStartsAsAFrameTask) {
    // The preload runs with both of these managers in place, so they are created before the task
    // starts and terminated only after it has finished.
    UIManager::Create();
    CommonConfig::Create();
    Run("task = g_ResourcesManager:LoadSystemBaseDataAysn()");
    EXPECT_TRUE(Eval<bool>("task.Running"));
    // The limit of ten frames makes a task that never finishes fail the next check instead of
    // hanging the test run.
    for (int i = 0; i < 10 && Eval<bool>("task.Running"); ++i) Step(0.02);
    EXPECT_FALSE(Eval<bool>("task.Running"));
    EXPECT_EQ(ResourceManager::Instance()->SystemLoadingState().state, LoadingState::InitializingOK);
    CommonConfig::Instance()->Terminate();
    UIManager::Instance()->Terminate();
}

TEST_F(ResourceManagerLuaTest, TheConfigurationReadsAsACopy) {
    // The channel selects the platform row whose first field matches it. That row's adsInfo is
    // then the key for the advertising settings.
    native->SetChannel("google");
    // A reference, so the test fills the host's own configuration and later sees what LoadConfig
    // changes in it.
    auto& config = ResourceManager::Instance()->Config;
    config.AllAndroidPlatform = {{"google", "com.example", "admob"}};
    config.AndroidAdsConfig = {AdsConfigs{"admob", "app-1", "b", "i", "v"}};
    EXPECT_EQ(Eval<std::string>("g_ResourcesManager.Config.AllAndroidPlatform[1].AppID"), "com.example");
    EXPECT_EQ(Eval<std::string>("g_ResourcesManager:getCurrentAndroidPlatform().adsInfo"), "admob");
    EXPECT_EQ(Eval<std::string>("g_ResourcesManager:getCurrentConfigs(false, 'admob').id"), "app-1");
    // Passing true looks in a different list from the Android one filled above, so the same key
    // finds nothing.
    EXPECT_EQ(Eval<std::string>("tostring(g_ResourcesManager:getCurrentConfigs(true, 'admob'))"), "nil");
    EXPECT_EQ(Eval<std::string>("VeltoEngine.AndroidPlatform.New('a', 'b', 'c').adsInfo"), "c");

    Run("ok = g_ResourcesManager:LoadConfig('<c><DownloadAndroid BaseUrl=\"http://cdn/\" ServerVersionFileURL=\"http://v/\"/></c>')");
    EXPECT_TRUE(Eval<bool>("ok"));
    // The address from the XML is only a base: "platforms/", the channel name and the version file
    // name are appended, so the channel must be set before the configuration is loaded.
    EXPECT_EQ(config.ServerVersionFileURL, "http://v/platforms/google/velto.bytes");
    EXPECT_FALSE(Eval<bool>("g_ResourcesManager:LoadConfig('not xml')"));
    // Text that is not XML returns false and leaves the values of the previous successful load
    // untouched.
    EXPECT_EQ(config.BaseHttpURL, "http://cdn/");
}

TEST_F(ResourceManagerLuaTest, PicturesFromTheCacheAndTheAtlas) {
    // Width and height differ, so reading back a width of 4 would expose swapped dimensions. The
    // size is compared and not the pixels, since JPEG is lossy.
    auto picture = engine::Texture::Create(4, 2, engine::Color{1, 0, 0, 1});
    ASSERT_TRUE(ResourceManager::writeTextureTofile(*picture, "avatars/ann.jpg"));
    auto* image = world.CreateObject("Avatar")->AddComponent<engine::RawImage>();
    state.SetGlobal("image", image);
    Run("g_ResourcesManager:LoadTextureLocal('avatars/ann.jpg', image)");
    // Stops the test here if no picture was set, because the next line indexes the texture from
    // Lua and would raise an error on nil.
    ASSERT_NE(image->texture(), nullptr);
    EXPECT_EQ(Eval<int>("image.texture.width"), 4);
    // A missing sprite or video gives nil instead of raising a Lua error, so scripts can test the
    // result directly.
    EXPECT_EQ(Eval<std::string>("tostring(g_ResourcesManager:LoadSprite('common/missing'))"), "nil");
    EXPECT_EQ(Eval<std::string>("tostring(g_ResourcesManager:LoadVideoClip('Videos/missing'))"), "nil");
}
