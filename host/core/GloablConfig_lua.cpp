/*
 * Registers the three configuration records with the Lua state, so that scripts can use their
 * fields and run two lookups on GloablConfig. The quoted names are what scripts see, so renaming a
 * C++ member must leave them as they are.
 */
#include "host/core/GloablConfig.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

using VeltoEngine::AndroidPlatform;

// Plain records: scripts get copies (ResourceManager.Config and its lookups).
void RegisterGloablConfigLua(lua_State* L) {
    // The three-string constructor takes the name, the AppID and the adsInfo in that order.
    lua::Class<AndroidPlatform>(L, "VeltoEngine.AndroidPlatform")
        .Constructor<>()
        .Constructor<std::string, std::string, std::string>()
        .Field("Name", &AndroidPlatform::Name)
        .Field("AppID", &AndroidPlatform::AppID)
        .Field("adsInfo", &AndroidPlatform::adsInfo);

    lua::Class<AdsConfigs>(L, "AdsConfigs")
        .Constructor<>()
        .Field("name", &AdsConfigs::name)
        .Field("id", &AdsConfigs::id)
        .Field("bannelId", &AdsConfigs::bannelId)
        .Field("insertId", &AdsConfigs::insertId)
        .Field("videoId", &AdsConfigs::videoId);

    // No constructor is registered for this record, unlike the two above, and LoadConfig and
    // FindStorePlatform are not bound either.
    lua::Class<GloablConfig>(L, "GloablConfig")
        .Field("BaseHttpURL", &GloablConfig::BaseHttpURL)
        .Field("ServerVersionFileURL", &GloablConfig::ServerVersionFileURL)
        .Field("GatewayIP", &GloablConfig::GatewayIP)
        .Field("GatewayPort", &GloablConfig::GatewayPort)
        .Field("AppDownloadURL", &GloablConfig::AppDownloadURL)
        .Field("AllAndroidPlatform", &GloablConfig::AllAndroidPlatform)
        .Field("chargeURL", &GloablConfig::chargeURL)
        .Field("AndroidAdsConfig", &GloablConfig::AndroidAdsConfig)
        .Field("IOSAdsConfig", &GloablConfig::IOSAdsConfig)
        .Method("getCurrentAndroidPlatform", &GloablConfig::getCurrentAndroidPlatform)
        .Method("getCurrentConfigs", &GloablConfig::getCurrentConfigs);
}
