#pragma once
// Compiled-in constants of the host. Every field can be overridden after the
// content update from "Data/Config/ConstTable.xml" (LoadConstTable); reads
// made before that see the values below.
#include <cstdint>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace VeltoEngine {

enum class AppType : int32_t {
    AT_EDITOR = 0,
    AT_INNERTEST = 1,
    AT_OUTTEST = 2,
    AT_ANDROID_FORMAL = 3,
    AT_IOS_FORMAL = 4,
    AT_IOS_YIJIE = 5,
};

// X(type, name, initial value), in declaration order. The list is the one
// place a field is named, so the XML override and the reset stay complete.
#define VELTO_CONST_TABLE_FIELDS(X)                                                         \
    X(std::string, PackName, "com.brennick.amoret2")                                       \
    X(bool, IsCheckUpdate, true)                                                           \
    X(uint32_t, CurrentVersion, 1147u)                                                     \
    X(bool, isObb, false)                                                                  \
    X(uint32_t, CodeVersion, 1001u)                                                        \
    X(std::string, pwd, "Velo482913")                                                      \
    X(uint32_t, showVersion, 1033u)                                                        \
    X(std::string, serverUrls, "https://127.0.0.1:8600/amoret2/")                           \
    X(bool, DebugMode, true)                                                               \
    X(std::string, ConfigFile, "serverlist/config.xml")                                    \
    X(std::string, ServerListURL, "serverlist/serverlist.json")                            \
    X(std::string, VersionFile, "velto.bytes")                                             \
    X(std::string, LuaFolder, "scripts")                                                   \
    X(std::string, UIAtlasFolder, "uiatlas")                                               \
    X(std::string, DataTableFolder, "data/datatable")                                      \
    X(std::string, DataFolder, "data")                                                     \
    X(std::string, AssetBundleNamePrefix, "assets/standaloneresources/")                   \
    X(std::string, PackExtension, ".xab")                                                  \
    X(std::string, AssetBundleDependency, "dependency.xab")                                \
    X(std::string, MapNameType, ".xml")                                                    \
    X(std::string, AssetExtension, ".asset")                                               \
    X(std::string, UILayoutFolder, "uilayout")                                             \
    X(std::string, AndroidAPKName, "amoretsuite.apk")                                      \
    X(float, InitializeDownloadTimeOut, 3.0f)                                              \
    X(std::string, SceneMapsPath, "Data/Config/")                                          \
    X(std::string, SceneLightmapPath, "LightMaps/")                                        \
    X(std::string, VideoFileName, "videos/")                                               \
    X(std::string, MiniGameFolder, "minigame/")                                            \
    X(std::string, TempUserGameContentFile, "UserGameContentFile.bytes")                   \
    X(std::string, FightData, "FightData.bytes")                                           \
    X(std::string, DefaultUserContentFile, "Data/Maps/DefaultGameContent.bytes")           \
    X(std::string, TempFactoryContentFile, "FactoryContentFile.bytes")                     \
    X(float, GridSize, 1.3f)                                                               \
    X(float, SmallGridSize, 0.5f)                                                          \
    X(int32_t, iInvaildSkillId, 0)                                                         \
    X(int32_t, iReSerchPathMax, 5)                                                         \
    X(int32_t, iGlobalCD, 5)                                                               \
    X(int32_t, longTouchSpawnTime, 1)                                                      \
    X(glm::quat, ZeroQuaternion, glm::quat(0.0f, 0.0f, 0.0f, 0.0f))                        \
    X(glm::vec3, FocusCamera_Vector, glm::vec3(-52.0f, 283.0f, 383.0f))                    \
    X(float, FocusCameraTime, 2.0f)                                                        \
    X(std::string, LocalConfigName, "Config.xml")                                          \
    X(std::string, LocalSystemSettingsName, "Data/Config/SystemSettings.xml")              \
    X(float, ConnectTimeOut, 5.0f)                                                         \
    X(float, ShipBlastTime, 0.8f)                                                          \
    X(float, HeavyBomberBulletSpeedFloat, 30.0f)                                           \
    X(float, RailCannonDurationTime, 5.0f)                                                 \
    X(float, GameObjectDestoryTimeWhenNotUse, 30.0f)                                       \
    X(float, ObjectPoolCheckDestoryTime, 30.0f)                                            \
    X(float, FireBulletRadio, 10.0f)                                                       \
    X(float, AirBulletRadio, 20.0f)                                                        \
    X(float, AirBulletStoragePowerTime, 3.0f)                                              \
    X(uint32_t, MaxReConnectCount, 10u)                                                    \
    X(float, ReConnectInterval, 2.0f)                                                      \
    X(glm::vec3, camera_focus_vector, glm::vec3(-300.0f, 600.0f, 600.0f))                  \
    X(float, camera_focus_time, 3.0f)                                                      \
    X(float, WorldMapPortParticleScale, 2.5f)                                              \
    X(std::string, DefaultUserName, "")                                                    \
    X(std::string, AppPackageName, "")                                                     \
    X(std::string, TrustKey, "")

class ConstTable {
public:
#define VELTO_CONST_DECLARE(type, name, init) inline static type name = init;
    VELTO_CONST_TABLE_FIELDS(VELTO_CONST_DECLARE)
#undef VELTO_CONST_DECLARE

    // TrustKey: the PEM text of the Ed25519 public key that server sets must
    // be signed with; empty: sets are taken unsigned. The content it guards
    // cannot change it (the constant-table file leaves it alone).

    // The content file that overrides fields.
    static constexpr const char* ConstTableFile = "Data/Config/ConstTable.xml";

    static AppType CurrentAppType() { return AppType::AT_ANDROID_FORMAL; }
    // Logs "Can not find platform: " + id and answers "common".
    static std::string GetPlatformName(int id);
    // The channel name, asked of the native side on every call.
    static std::string CurrentPlatform();
    // "platforms/" + channel + "/": the channel's folder on the resource server.
    static std::string VersionFilePath();
    static std::string PortalURL() { return serverUrls; }
    // Overrides fields from the constant-table file (writable copy first).
    static void LoadConstTable();
    // Overrides fields from the bytes of a constant-table file. An element
    // naming no field is ignored; a value that does not convert is skipped
    // with an error logged and the rest still apply. False when the bytes
    // are not an XML document.
    static bool LoadConstTableFromBytes(const std::string& bytes);
    // Package path + "!assets/"; data folder + "/".
    static std::string BasePathURL();
    static std::string WriteablePath();

    // Puts every field back to its compiled-in value (tests, re-runs).
    static void ResetToDefaults();
};

// Folder settings of the script binding layer.
class LuaConst {
public:
    static std::string baseResourcesPath();  // package path + "/StandAloneResources/Scripts"
    static std::string luaDir();             // baseResourcesPath() + "/Lua"
    static std::string toluaDir() { return luaDir(); }
    inline static const std::string osDir = "Android";
    static std::string luaResDir();  // "{data folder}/{osDir}/Lua"
    static std::string zbsDir() { return luaResDir() + "/mobdebug/"; }
    inline static bool openLuaSocket = true;
    inline static bool openLuaDebugger = false;
};

class AppConst {
public:
    inline static const std::string AppName = "VeltoLua";
    static constexpr bool DebugMode = true;
    static std::string luaDir();   // package path + "/StandAloneResources/Scripts"
    static std::string luaDir2();  // data folder + "/StandAloneResources/Scripts"
    inline static uint32_t CurrentVersion = 0;
    static std::string FrameworkRoot();  // package path + "/" + AppName
};

}  // namespace VeltoEngine
