/*
 * Publishes the engine and host classes into one Lua state, and holds an equality check for Lua
 * values. RegisterLuaClasses drives the work: the engine glue runs first, then the bare engine
 * types, then the glue of the other modules, and the placeholders close the list. The steps are
 * tied together through the state alone, so what an earlier step registered there decides what a
 * later one still adds.
 */
#include "host/script/LuaRegistry.h"

#include "engine/bundle/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"
#include "host/net/NetWorkManager_lua.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaOperations.h"
#include "host/script/proto/ProtoCodec_lua.h"

// Compares by raw equality, so no __eq metamethod runs, and leaves the stack as it found it. The
// index is made absolute first because the push shifts relative ones: an idx of -1 would then name
// the pushed copy, which would be compared with itself.
bool lua::glue::SameValue(lua_State* L, const lua::Value& a, int idx) {
    idx = lua::detail::AbsIndex(L, idx);
    a.PushTo(L);
    const bool same = lua_rawequal(L, -1, idx) != 0;
    lua_pop(L, 1);
    return same;
}

// Each type is looked up by its C++ type and added when the state lacks it, so a second run adds
// nothing twice. A class already there is left as it is: the members listed here are not merged
// into it.
void lua::glue::RegisterEngineTypes(lua_State* L) {
    if (!lua::detail::FindClass(L, typeid(engine::Component))) lua::Class<engine::Component>(L, "Component");
    if (!lua::detail::FindClass(L, typeid(engine::GameObject)))
        lua::Class<engine::GameObject>(L, "GameObject").Property("name", &engine::GameObject::name);
    // What the resource manager's picture operations take and give.
    if (!lua::detail::FindClass(L, typeid(engine::Texture)))
        lua::Class<engine::Texture>(L, "Texture")
            .Property("width", &engine::Texture::width)
            .Property("height", &engine::Texture::height);
    if (!lua::detail::FindClass(L, typeid(engine::Sprite)))
        lua::Class<engine::Sprite>(L, "Sprite").Field("name", &engine::Sprite::name).Field("texture", &engine::Sprite::texture);
    if (!lua::detail::FindClass(L, typeid(engine::VideoClip))) lua::Class<engine::VideoClip>(L, "VideoClip");
    // Names Component as its base, which the first check above has already put in the state.
    if (!lua::detail::FindClass(L, typeid(engine::RawImage)))
        lua::Class<engine::RawImage, engine::Component>(L, "RawImage").Property("texture", &engine::RawImage::texture);
    if (!lua::detail::FindClass(L, typeid(engine::TaskHandle)))
        lua::Class<engine::TaskHandle>(L, "TaskHandle").Property("Running", &engine::TaskHandle::Running);
}

void RegisterLuaClasses(lua_State* L) {
    // The engine classes with their members first; the bare forms then
    // find them registered.
    RegisterEngineLua(L);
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
    RegisterDownManagerLua(L);
    RegisterGameManagerLua(L);
    RegisterLuaHostLua(L);
    RegisterTouchDispatcherLua(L);
    RegisterScenesManagerLua(L);
    RegisterUILuaBridgeLua(L);
    RegisterUiControlsLua(L);
    RegisterAnimationLua(L);
    RegisterCameraControlLua(L);
    RegisterGlideManagerLua(L);
    RegisterSoundManagerLua(L);
    RegisterVideoManagerLua(L);
    RegisterSchedulerManagerLua(L);
    RegisterGridScrollerLua(L);
    RegisterPageViewsLua(L);
    RegisterTickTimerLua(L);
    RegisterGuideLua(L);
    RegisterNoticeManagerLua(L);
    // Last: every listed operation no glue above registered fails loudly.
    lua::glue::RegisterPlaceholders(L);
}
