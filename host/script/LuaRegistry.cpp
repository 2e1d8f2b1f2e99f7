#include "host/script/LuaRegistry.h"

#include "engine/core/GameObject.h"
#include "host/net/NetWorkManager_lua.h"
#include "host/script/LuaGlue.h"
#include "host/script/proto/ProtoCodec_lua.h"

void lua::glue::RegisterEngineTypes(lua_State* L) {
    if (!lua::detail::FindClass(L, typeid(engine::Component))) lua::Class<engine::Component>(L, "Component");
    if (!lua::detail::FindClass(L, typeid(engine::GameObject)))
        lua::Class<engine::GameObject>(L, "GameObject").Property("name", &engine::GameObject::name);
    if (!lua::detail::FindClass(L, typeid(engine::TaskHandle)))
        lua::Class<engine::TaskHandle>(L, "TaskHandle").Property("Running", &engine::TaskHandle::Running);
}

void RegisterLuaClasses(lua_State* L) {
    lua::glue::RegisterEngineTypes(L);
    RegisterMessengerLua(L);
    RegisterConstTableLua(L);
    RegisterStringParserLua(L);
    VeltoEngine::BindProtoCodec(L);
    RegisterGloablConfigLua(L);
    RegisterDebugInfoLua(L);
    RegisterSystemSettingsLua(L);
    RegisterCommonConfigLua(L);
    RegisterSdkManagerLua(L);
    BindNetWorkManager(L);
    RegisterResourceManagerLua(L);
    RegisterMemoryDataManagerLua(L);
    RegisterUIManagerLua(L);
    RegisterLayerManagerLua(L);
    RegisterDownloadServiceLua(L);
    RegisterGameManagerLua(L);
}
