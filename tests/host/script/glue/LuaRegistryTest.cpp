#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "GlueFixture.h"
#include "host/base/DebugInfo.h"
#include "host/net/NetWorkManager.h"
#include "host/resources/MemoryDataManager.h"
#include "host/scenes/ScenesManager.h"
#include "host/script/LuaOperations.h"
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

// The table of Lua-visible operations (host/script/LuaOperations.cpp: one
// row per operation, Built or Placeholder; flip a row when its glue lands),
// checked against what the glue registered.
namespace {

std::string Where(const lua::glue::LuaOperation& op) { return std::string(op.cls) + "." + op.name; }

}  // namespace

// A row marked built is registered for real; a row still marked placeholder
// is a placeholder (flip it to built once its glue registers it).
TEST_F(LuaRegistryTest, EveryListedOperationIsRegisteredOrAPlaceholder) {
    lua_State* L = state.L();
    for (const auto& op : lua::glue::AllLuaOperations()) {
        lua::glue::PushOperation(L, op);
        const bool present = !lua_isnil(L, -1);
        const bool placeholder = lua::glue::IsPlaceholder(L, -1);
        lua_pop(L, 1);
        if (op.state == lua::glue::OpState::Built) {
            EXPECT_TRUE(present) << Where(op) << " is marked built and is not registered";
            EXPECT_FALSE(placeholder) << Where(op) << " is marked built and is still a placeholder";
        } else {
            EXPECT_TRUE(placeholder) << Where(op)
                                     << " is registered by its glue: flip its row to Built in LuaOperations.cpp";
        }
    }
}

// A class marked built has no placeholder left.
TEST_F(LuaRegistryTest, AClassMarkedBuiltHasNoPlaceholder) {
    for (const auto& cls : lua::glue::LuaClasses()) {
        if (cls.state != lua::glue::OpState::Built) continue;
        for (const auto& op : lua::glue::AllLuaOperations())
            if (std::string(op.cls) == cls.cls) {
                EXPECT_EQ(op.state, lua::glue::OpState::Built) << cls.cls << " is marked built; " << Where(op)
                                                                << " is a placeholder";
            }
    }
}

// Every unbuilt operation, as a script reaches it, fails with an error
// naming class and operation; none is a nil value or a silent success.
TEST_F(LuaRegistryTest, EveryUnbuiltOperationFailsLoudly) {
    lua_State* L = state.L();
    int unbuilt = 0;
    for (const auto& op : lua::glue::AllLuaOperations()) {
        if (op.state != lua::glue::OpState::Placeholder) continue;
        ++unbuilt;
        lua::glue::PushOperation(L, op);
        lua_setglobal(L, "__op");
        const std::string expected = lua::glue::NotAvailableMessage(op.cls, op.name);
        // Called as scripts call it (an instance stands in as any value: the
        // placeholder takes whatever it is given).
        EXPECT_THAT(RunError("__op({}, 1, 'x')"), ::testing::HasSubstr(expected)) << Where(op);
        if (op.kind == lua::glue::OpKind::Method || op.kind == lua::glue::OpKind::Static) {
            EXPECT_THAT(RunError(std::string(op.cls) + "." + op.name + "()"), ::testing::HasSubstr(expected))
                << Where(op);
        }
        if (op.kind == lua::glue::OpKind::StaticProperty) {
            EXPECT_THAT(RunError("local x = " + std::string(op.cls) + "." + op.name), ::testing::HasSubstr(expected))
                << Where(op);
        }
    }
    // Once every row is built there is nothing left to check here.
    (void)unbuilt;
}

// Instances reach their class's operations through the same table: the
// screenshot switch, once a placeholder, now runs (without a UI camera it
// does nothing).
TEST_F(LuaRegistryTest, AnInstanceReachesItsOperations) {
    ScenesManager::Create();
    state.SetGlobal("g_SceneManager", ScenesManager::Instance());
    EXPECT_TRUE(state.DoString("g_SceneManager:ScreenShotToToTexture()", "=test"));
    ScenesManager::Instance()->Terminate();
}
