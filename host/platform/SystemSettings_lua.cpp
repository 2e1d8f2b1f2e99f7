/*
 * Exposes the settings singleton to Lua scripts under the name "SystemSettings", passing calls
 * straight to the C++ members apart from Get.
 */
#include <optional>
#include <string>

#include "host/platform/SystemSettings.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

using Value = VeltoEngine::Value;

void RegisterSystemSettingsLua(lua_State* L) {
    auto cls = lua::glue::Manager<SystemSettings>(L, "SystemSettings");
    lua::glue::Lifecycle(cls)
        .Method("Load", &SystemSettings::Load)
        // Get(key) gives "" for an unknown key, Get(key, default) the default.
        .Method("Get",
                [](const SystemSettings& self, const std::string& key, std::optional<Value> fallback) {
                    // Testing for presence, not for the value, lets an explicit default such as an
                    // empty text reach the two-argument Get.
                    return fallback ? self.Get(key, *fallback) : self.Get(key);
                })
        .Method("Set", &SystemSettings::Set)
        .Method("RegisterSetting", &SystemSettings::RegisterSetting)
        .Method("Flush", &SystemSettings::Flush);
}
