#include <gtest/gtest.h>

#include <string>

#include "GlueFixture.h"
#include "host/base/DebugInfo.h"
#include "host/net/NetWorkManager.h"
#include "host/resources/MemoryDataManager.h"
#include "host/update/DownloadService.h"

using LuaRegistryTest = velto_test::GlueFixture;

TEST_F(LuaRegistryTest, EveryPublishedNameIsThere) {
    for (const char* name :
         {"GameObject", "TaskHandle", "VeltoEngine.Messenger", "VeltoEngine.ConstTable", "VeltoEngine.AppType",
          "VeltoEngine.AppConst", "VeltoEngine.StringParser", "VeltoEngine.ValueType", "VeltoEngine.AndroidPlatform",
          "AdsConfigs", "GloablConfig", "VeltoEngine.DebugInfo", "SystemSettings", "CommonConfig",
          "CommonConfig.SoundData", "SdkManager", "SdkManager.UserInfo", "ResourceManager", "GameObjectType",
          "LoadingState", "LoadingProfiler", "VeltoEngine.AssetBundleData", "MemoryDataManager", "UIManager",
          "ImageNode", "LayerManager", "DownloadService", "GameManager", "NetWorkManager", "ProtoCodec"})
        EXPECT_EQ(Eval<std::string>("type(" + std::string(name) + ")"), "table") << name;
}

// Every manager shows its singleton base to Lua.
TEST_F(LuaRegistryTest, SingletonBasesReachTheInstance) {
    VeltoEngine::DebugInfo::Create();
    MemoryDataManager::Create();
    DownloadService::Create();
    NetWorkManager::Create();
    for (const char* cls : {"VeltoEngine.DebugInfo", "MemoryDataManager", "DownloadService", "NetWorkManager"}) {
        // A static property, as scripts write X.Instance:Op(...), not a function.
        EXPECT_EQ(Eval<std::string>("type(" + std::string(cls) + ".Instance)"), "userdata") << cls;
        const std::string m = std::string(cls) + ".Instance";
        EXPECT_TRUE(Eval<bool>(m + ".Initialized")) << cls;
        EXPECT_TRUE(Eval<bool>(m + ":DestoryOnLoad()")) << cls;
        EXPECT_TRUE(Eval<bool>(m + " == " + cls + ".Create()")) << cls;
    }
    EXPECT_EQ(Eval<int>("VeltoEngine.DebugInfo.Instance:GetHideFlag()"), 0);
    EXPECT_EQ(Eval<int>("DownloadService.Instance:GetHideFlag()"), 1);
    // Terminating drops the instance; the object stays.
    Run("DownloadService.Instance:Terminate()");
    EXPECT_EQ(DownloadService::Instance(), nullptr);
    EXPECT_EQ(Eval<std::string>("tostring(DownloadService.Instance)"), "nil");
    Run("NetWorkManager.Instance:Terminate()");
    EXPECT_EQ(NetWorkManager::Instance(), nullptr);
    if (auto* m = MemoryDataManager::Instance()) m->Terminate();
    if (auto* m = VeltoEngine::DebugInfo::Instance()) m->Terminate();
}
