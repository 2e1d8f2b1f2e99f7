#pragma once
// Every host class the game scripts reach, published into one Lua state.
// Each glue file beside its module (`<Module>_lua.cpp`) defines one of the
// functions below and only lists names; RegisterLuaClasses calls them all in
// a fixed order. The Lua host calls it once, when it creates the state,
// before the "g_" globals are set.
struct lua_State;

void RegisterLuaClasses(lua_State* L);

// One per glue file, in the order RegisterLuaClasses calls them (with the
// protocol codec's BindProtoCodec and NetWorkManager's BindNetWorkManager,
// declared beside them).
void RegisterMessengerLua(lua_State* L);          // host/core
void RegisterConstTableLua(lua_State* L);         // host/core: ConstTable, AppType, AppConst
void RegisterStringParserLua(lua_State* L);       // host/net
void RegisterGloablConfigLua(lua_State* L);       // host/core: GloablConfig, AndroidPlatform, AdsConfigs
void RegisterDebugInfoLua(lua_State* L);          // host/platform
void RegisterSystemSettingsLua(lua_State* L);     // host/platform
void RegisterCommonConfigLua(lua_State* L);       // host/platform
void RegisterSdkManagerLua(lua_State* L);         // host/platform
void RegisterResourceManagerLua(lua_State* L);    // host/resources (with AssetBundleData, the loading state)
void RegisterMemoryDataManagerLua(lua_State* L);  // host/resources
void RegisterUIManagerLua(lua_State* L);          // host/scenes (with ImageNode)
void RegisterLayerManagerLua(lua_State* L);       // host/scenes
void RegisterDownloadServiceLua(lua_State* L);    // host/update
void RegisterDownManagerLua(lua_State* L);        // host/update
void RegisterGameManagerLua(lua_State* L);        // host/core
void RegisterEngineLua(lua_State* L);             // host/script: scene objects, components, Time, basic controls
void RegisterLuaHostLua(lua_State* L);            // host/script: LuaHost, LuaBridge, print
void RegisterTouchDispatcherLua(lua_State* L);      // host/input: TouchListener, TouchDispatcher
void RegisterCameraControlLua(lua_State* L);        // host/input
void RegisterScenesManagerLua(lua_State* L);      // host/scenes: SceneID, SceneBase, MainScene, SceneLuaBridge
void RegisterUILuaBridgeLua(lua_State* L);        // host/ui
void RegisterUiControlsLua(lua_State* L);         // host/ui: widgets and the rest of the toolkit's controls
void RegisterAnimationLua(lua_State* L);          // host/script: Animation, AnimationState, AnimationClip, WrapMode
void RegisterGlideManagerLua(lua_State* L);       // host/media: GlideManager, TweenHandle, RotateMode, Ease
void RegisterSoundManagerLua(lua_State* L);       // host/media: SoundManager, AudioSource, AudioClip
void RegisterVideoManagerLua(lua_State* L);       // host/media: VideoManager, MediaPlayer
void RegisterSchedulerManagerLua(lua_State* L);   // host/script: SchedulerManager
void RegisterGridScrollerLua(lua_State* L);       // host/ui: GridScroller, Movement
void RegisterPageViewsLua(lua_State* L);          // host/ui: UIPageView, UIPageViewMark, UIScrollRectControl, UIVLayout
void RegisterTickTimerLua(lua_State* L);          // host/script: TickTimer, TimeCallBack
void RegisterGuideLua(lua_State* L);              // host/ui: guide objects, GuideMask and their enums
void RegisterNoticeManagerLua(lua_State* L);      // host/ui: NoticeManager, Notice
