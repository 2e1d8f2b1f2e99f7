/*
 * Binds the common configuration's path, sound list, loading and sound lookup to the script class
 * CommonConfig, on top of the shared manager and lifecycle bindings.
 */
#include "host/platform/CommonConfig.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

void RegisterCommonConfigLua(lua_State* L) {
    using SoundData = CommonConfig::SoundData;
    auto cls = lua::glue::Manager<CommonConfig>(L, "CommonConfig");
    lua::glue::Lifecycle(cls)
        .StaticField("configPath", &CommonConfig::configPath)
        .Field("SoundList", &CommonConfig::SoundList)
        .Method("Load", &CommonConfig::Load)
        .Method("GetSoundPath", &CommonConfig::GetSoundPath)
        .Method("ClearNames", &CommonConfig::ClearNames);

    // SoundList holds these records, so scripts read an entry's fields through this binding.
    lua::Class<SoundData>(L, "CommonConfig.SoundData")
        .Field("id", &SoundData::id)
        .Field("path", &SoundData::path)
        .Field("type", &SoundData::type);
}
