/*
 * Exposes the application's constants to Lua: the AppType values, ConstTable and AppConst. The
 * ConstTable fields come from the VELTO_CONST_TABLE_FIELDS list, so the binding follows that list,
 * and WritableFromLua decides for each name whether a script may assign it. One call registers it
 * all on the given Lua state.
 */
#include <string_view>

#include "host/core/ConstTable.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

using VeltoEngine::AppConst;
using VeltoEngine::AppType;
using VeltoEngine::ConstTable;

namespace {
// The fields scripts may assign; the others read only.
bool WritableFromLua(std::string_view name) {
    // The match is on the exact field name, case included, so a field renamed in the table but not
    // here turns read-only for scripts.
    return name == "PackName" || name == "pwd" || name == "showVersion" || name == "DefaultUserName" ||
           name == "AppPackageName";
}
}  // namespace

void RegisterConstTableLua(lua_State* L) {
    lua::Enum<AppType>(L, "VeltoEngine.AppType")
        .Value("AT_EDITOR", AppType::AT_EDITOR)
        .Value("AT_INNERTEST", AppType::AT_INNERTEST)
        .Value("AT_OUTTEST", AppType::AT_OUTTEST)
        .Value("AT_ANDROID_FORMAL", AppType::AT_ANDROID_FORMAL)
        .Value("AT_IOS_FORMAL", AppType::AT_IOS_FORMAL)
        .Value("AT_IOS_YIJIE", AppType::AT_IOS_YIJIE);

    lua::Class<ConstTable> table(L, "VeltoEngine.ConstTable");
// #name gives the Lua name and name the member. The choice is made at run time, so both branches
// must compile for every field in the list. The getter reads the member when it is called, so it
// gives the current value.
#define VELTO_CONST_FIELD(type, name, init)                          \
    if (WritableFromLua(#name)) table.StaticField(#name, &ConstTable::name); \
    else table.StaticProperty(#name, [] { return ConstTable::name; });
    VELTO_CONST_TABLE_FIELDS(VELTO_CONST_FIELD)
#undef VELTO_CONST_FIELD
    table.Static("CurrentAppType", &ConstTable::CurrentAppType)
        .Static("GetPlatformName", &ConstTable::GetPlatformName)
        .Static("CurrentPlatform", &ConstTable::CurrentPlatform)
        .Static("VersionFilePath", &ConstTable::VersionFilePath)
        .Static("PortalURL", &ConstTable::PortalURL)
        .Static("LoadConstTable", &ConstTable::LoadConstTable)
        .StaticProperty("BasePathURL", &ConstTable::BasePathURL)
        .StaticProperty("WriteablePath", &ConstTable::WriteablePath);

    lua::Class<AppConst>(L, "VeltoEngine.AppConst")
        .StaticField("AppName", &AppConst::AppName)
        .StaticField("DebugMode", &AppConst::DebugMode)
        .StaticProperty("luaDir", &AppConst::luaDir)
        .StaticProperty("luaDir2", &AppConst::luaDir2)
        .StaticField("CurrentVersion", &AppConst::CurrentVersion)
        .StaticProperty("FrameworkRoot", &AppConst::FrameworkRoot);
}
