#include "host/script/LuaRegistry.h"

#include "engine/core/GameObject.h"
#include "host/net/NetWorkManager_lua.h"
#include "host/script/LuaGlue.h"
#include "host/script/proto/ProtoCodec_lua.h"

namespace {

// The scene object as a bare handle: the managers hand objects out and take
// them back; the UI bridge adds what scripts do with them.
void RegisterEngineTypes(lua_State* L) {
    lua::Class<engine::GameObject>(L, "GameObject").Property("name", &engine::GameObject::name);
    lua::glue::RegisterTaskHandle(L);
}

}  // namespace

void lua::glue::RegisterTaskHandle(lua_State* L) {
    if (lua::detail::FindClass(L, typeid(engine::TaskHandle))) return;
    lua::Class<engine::TaskHandle>(L, "TaskHandle").Property("Running", &engine::TaskHandle::Running);
}

void RegisterLuaClasses(lua_State* L) {
    RegisterEngineTypes(L);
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
