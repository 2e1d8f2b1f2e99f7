/*
 * Describes the script API as rows of class, member, kind and state, and gives each row not yet
 * built a function that raises a clear error instead of leaving a nil. The rows are constants,
 * while the lookups go through the state's StateCore to the registry references kept for each
 * class, or to a plain table under the class's global name when the core has no such class.
 * PushOperation turns a row into the value the state holds for it, and RegisterPlaceholders uses
 * that to fill only the gaps. It has to run once the classes are bound, because a class the core
 * doesn't know yet gets the plain table. Placeholders are recorded by function identity in a
 * registry table, which is how IsPlaceholder tells them from real members.
 */
#include "host/script/LuaOperations.h"

#include <string_view>
#include <vector>

#include <lua.hpp>

#include "host/script/lua/StateCore.h"

namespace lua::glue {
namespace {

using enum OpKind;
using enum OpState;

// Each class scripts reach, by the name they use. A class is Built once
// every row of it is.
constexpr LuaClassState kClasses[] = {
    {"VeltoEngine.Messenger", Built, false},
    {"VeltoEngine.ConstTable", Built, false},
    {"GameManager", Built, true},
    {"DownloadService", Built, true},
    {"DownManager", Built, true},
    {"ResourceManager", Built, true},
    {"MemoryDataManager", Built, true},
    {"LuaHost", Built, false},
    {"LuaBridge", Built, false},
    {"ScenesManager", Built, true},
    {"SceneBase", Built, false},
    {"SceneLuaBridge", Built, false},
    {"UIManager", Built, true},
    {"SchedulerManager", Built, true},
    {"TickTimer", Built, false},
    {"NetWorkManager", Built, true},
    {"VeltoEngine.StringParser", Built, false},
    {"SoundManager", Built, true},
    {"VideoManager", Built, true},
    {"GlideManager", Built, true},
    {"SdkManager", Built, true},
    {"SystemSettings", Built, true},
    {"CommonConfig", Built, true},
    {"VeltoEngine.DebugInfo", Built, true},
    {"TouchListener", Built, false},
    {"TouchDispatcher", Built, true},
    {"VeltoEngine.CameraControl", Built, false},
    {"UILuaBridge", Placeholder, false},
    {"UIEventListener", Built, false},
    {"GridScroller", Built, false},
    {"SuperText", Built, false},
    {"BoundText", Built, false},
    {"GuideObject", Built, false},
    {"GuideMask", Built, false},
    {"UIPageView", Built, false},
    {"UIPageViewMark", Built, false},
    {"UIScrollRectControl", Built, false},
    {"UIVLayout", Built, false},
    {"NoticeManager", Built, true},
    {"ProgressBar", Built, false},
    {"Switch", Built, false},
    {"TextMask", Built, false},
    {"Panel_Bg", Built, false},
    {"Tab", Built, false},
    {"TabGroup", Built, false},
};

// The class text must be the full dotted name, spelled as in ClassInfo, since it is compared with
// the core's classes, walked as a global path and printed in the error. Members shared by the
// managers don't belong here: WithManagerBases adds them, so a row such as GameManager "Instance"
// would be listed twice. DownloadService, MemoryDataManager and VeltoEngine.DebugInfo have no rows
// of their own and so appear only in AllLuaOperations.
constexpr LuaOperation kOperations[] = {
    // VeltoEngine.Messenger: event bus
    {"VeltoEngine.Messenger", "AddListener", Static, Built},
    {"VeltoEngine.Messenger", "RemoveListener", Static, Built},
    {"VeltoEngine.Messenger", "Broadcast", Static, Built},
    {"VeltoEngine.Messenger", "MarkAsPermanent", Static, Built},
    {"VeltoEngine.Messenger", "Cleanup", Static, Built},
    {"VeltoEngine.Messenger", "PrintEventTable", Static, Built},
    // VeltoEngine.ConstTable: constant table
    {"VeltoEngine.ConstTable", "CurrentAppType", Static, Built},
    {"VeltoEngine.ConstTable", "GetPlatformName", Static, Built},
    {"VeltoEngine.ConstTable", "CurrentPlatform", Static, Built},
    {"VeltoEngine.ConstTable", "VersionFilePath", Static, Built},
    {"VeltoEngine.ConstTable", "PortalURL", Static, Built},
    {"VeltoEngine.ConstTable", "LoadConstTable", Static, Built},
    {"VeltoEngine.ConstTable", "BasePathURL", StaticProperty, Built},
    {"VeltoEngine.ConstTable", "WriteablePath", StaticProperty, Built},
    // GameManager: application manager
    {"GameManager", "CheckAppFirstRun", Method, Built},
    {"GameManager", "IsAppFirstRun", Method, Built},
    {"GameManager", "CopyFileFromWWWToWritable", Method, Built},
    {"GameManager", "CopyFileFromObbToWritable", Method, Built},
    {"GameManager", "DownloadServerList", Method, Built},
    {"GameManager", "GetServerNoticeTips", Method, Built},
    {"GameManager", "CheckWhiteList", Method, Built},
    {"GameManager", "SaveSysTimeInfo", Method, Built},
    {"GameManager", "ReInit", Method, Built},
    {"GameManager", "OnTerminate", Method, Built},
    {"GameManager", "SystemTime", Property, Built},
    {"GameManager", "ServerList", Property, Built},
    {"GameManager", "ErrorDownload", Property, Built},
    {"GameManager", "WriteError", Property, Built},
    // DownManager: resumable downloader
    {"DownManager", "initLuaDown", Method, Built},
    {"DownManager", "InitDown", Method, Built},
    {"DownManager", "StartDownload", Method, Built},
    {"DownManager", "StopAll", Method, Built},
    {"DownManager", "DownComplete", Method, Built},
    {"DownManager", "OnInit", Method, Built},
    {"DownManager", "downInfo", Property, Built},
    {"DownManager", "f_down", Property, Built},
    // ResourceManager: content paths, bundles, pools, preload, pictures
    {"ResourceManager", "BasePathURL", Property, Built},
    {"ResourceManager", "WriteablePath", Property, Built},
    {"ResourceManager", "IsAllFileDataDownloadFromServer", Property, Built},
    {"ResourceManager", "Config", Property, Built},
    {"ResourceManager", "SystemLoadingState", Property, Built},
    {"ResourceManager", "GetBundlePath", Method, Built},
    {"ResourceManager", "IsSharedResources", Method, Built},
    {"ResourceManager", "IsFileDownloadedFromServer", Method, Built},
    {"ResourceManager", "IsFileExist", Method, Built},
    {"ResourceManager", "GetFileData", Method, Built},
    {"ResourceManager", "GetFileText", Method, Built},
    {"ResourceManager", "GetLuaScriptFileData", Method, Built},
    {"ResourceManager", "OnInit", Method, Built},
    {"ResourceManager", "OnTerminate", Method, Built},
    {"ResourceManager", "GetAssetbundle", Method, Built},
    {"ResourceManager", "GetAssetBundleData", Method, Built},
    {"ResourceManager", "LoadAllAssetsInAssetBundle", Method, Built},
    {"ResourceManager", "UnloadAllAssetsInAssetBundle", Method, Built},
    {"ResourceManager", "RemoveAllUnusedAssetbundles", Method, Built},
    {"ResourceManager", "RemoveAllUnusedAssets", Method, Built},
    {"ResourceManager", "MemoryCollect", Method, Built},
    {"ResourceManager", "GetGameObjectTypeByPath", Method, Built},
    {"ResourceManager", "LoadGameObject", Method, Built},
    {"ResourceManager", "GetGameObject", Method, Built},
    {"ResourceManager", "SetSystemLoadingState", Method, Built},
    {"ResourceManager", "SetSystemLoadingState2", Method, Built},
    {"ResourceManager", "SetSystemLoadingState3", Method, Built},
    {"ResourceManager", "LoadSystemBaseDataAysn", Method, Built},
    {"ResourceManager", "PreloadData", Method, Built},
    {"ResourceManager", "LoadSprite", Method, Built},
    {"ResourceManager", "LoadTextureSprite", Method, Built},
    {"ResourceManager", "LoadVideoClip", Method, Built},
    {"ResourceManager", "LoadTextureLocal", Method, Built},
    {"ResourceManager", "LoadSpriteFromNet", Method, Built},
    {"ResourceManager", "LoadUIImages", Method, Built},
    {"ResourceManager", "UnloadGameObject", Static, Built},
    // LuaHost: Lua host
    {"LuaHost", "Instance", StaticProperty, Built},
    {"LuaHost", "DoFile", Method, Built},
    {"LuaHost", "LuaGC", Method, Built},
    {"LuaHost", "Close", Method, Built},
    // LuaBridge: general bridge
    {"LuaBridge", "Invoke", Static, Built},
    {"LuaBridge", "EnabledUpdatePerSecond", Property, Built},
    {"LuaBridge", "EnabledUpdate", Property, Built},
    {"LuaBridge", "EnabledFixedUpdate", Property, Built},
    {"LuaBridge", "DelayCall", Method, Built},
    {"LuaBridge", "StopDelayCall", Method, Built},
    // ScenesManager: scene management
    {"ScenesManager", "SetNextScene", Method, Built},
    {"ScenesManager", "ShowScene", Method, Built},
    {"ScenesManager", "RecoverPreScene", Method, Built},
    {"ScenesManager", "ReloadScene", Method, Built},
    {"ScenesManager", "GetSceneData", Method, Built},
    {"ScenesManager", "GetScene", Method, Built},
    {"ScenesManager", "UpdateLoadingState", Method, Built},
    {"ScenesManager", "GetLoadingProgress", Method, Built},
    {"ScenesManager", "GetLoadingProcess", Method, Built},
    {"ScenesManager", "GetSceneCamera", Method, Built},
    {"ScenesManager", "GetUICamera", Method, Built},
    {"ScenesManager", "MoveCameras", Method, Built},
    {"ScenesManager", "SetBlur", Method, Built},
    {"ScenesManager", "RemoveUnuseScenes", Method, Built},
    {"ScenesManager", "ScreenShotToToTexture", Method, Built},
    {"ScenesManager", "CurrSceneID", Property, Built},
    {"ScenesManager", "LastSceneID", Property, Built},
    {"ScenesManager", "NextSceneID", Property, Built},
    {"ScenesManager", "CurrentScene", Property, Built},
    {"ScenesManager", "LoadingOver", Property, Built},
    {"ScenesManager", "SpecailCameraPath", Property, Built},
    {"ScenesManager", "BattleSceneMapName", Property, Built},
    {"ScenesManager", "SceneTexture", Property, Built},
    // SceneBase: scene controllers
    {"SceneBase", "ClearCacheScene", Static, Built},
    {"SceneBase", "DontDestroyOnLoad", Static, Built},
    {"SceneBase", "GetCamera", Method, Built},
    {"SceneBase", "Init", Method, Built},
    {"SceneBase", "GetSceneLuaBridge", Method, Built},
    {"SceneBase", "LoadScene", Method, Built},
    {"SceneBase", "Unload", Method, Built},
    {"SceneBase", "OnDelete", Method, Built},
    {"SceneBase", "SetActive", Method, Built},
    {"SceneBase", "IsInSelectedState", Method, Built},
    {"SceneBase", "SetVisible", Method, Built},
    {"SceneBase", "AfterSceneLoad", Method, Built},
    {"SceneBase", "Run", Method, Built},
    {"SceneBase", "FixedRun", Method, Built},
    {"SceneBase", "ID", Property, Built},
    {"SceneBase", "SceneCameraControl", Property, Built},
    {"SceneBase", "LoadSync", Property, Built},
    {"SceneBase", "AllSceneDataLoaded", Property, Built},
    // SceneLuaBridge: scene bridge
    {"SceneLuaBridge", "Invoke", Method, Built},
    {"SceneLuaBridge", "Scene", Property, Built},
    // UIManager: UI layout table
    {"UIManager", "Load", Method, Built},
    {"UIManager", "GetUIConfig", Method, Built},
    // SchedulerManager: scheduler
    {"SchedulerManager", "addCshapTask", Method, Built},
    {"SchedulerManager", "addLuaTask", Method, Built},
    {"SchedulerManager", "removeCshapTask", Method, Built},
    {"SchedulerManager", "removeLuaTask", Method, Built},
    // TickTimer: countdown timer
    {"TickTimer", "EndTime", Property, Built},
    {"TickTimer", "UpNeedTime", Property, Built},
    {"TickTimer", "TickTime", Property, Built},
    {"TickTimer", "m_progress", Property, Built},
    {"TickTimer", "m_timer", Property, Built},
    {"TickTimer", "onTimeCallBack", Property, Built},
    // NetWorkManager: HTTP request service
    {"NetWorkManager", "LuaSend", Method, Built},
    {"NetWorkManager", "DoPost", Method, Built},
    {"NetWorkManager", "SendPaySuccessMessage", Method, Built},
    {"NetWorkManager", "SendCallBack", Method, Built},
    // VeltoEngine.StringParser: text forms
    {"VeltoEngine.StringParser", "WordCount", Static, Built},
    {"VeltoEngine.StringParser", "LimitWordCount", Static, Built},
    {"VeltoEngine.StringParser", "ToString", Static, Built},
    {"VeltoEngine.StringParser", "ParseObject", Static, Built},
    {"VeltoEngine.StringParser", "ParseColor", Static, Built},
    {"VeltoEngine.StringParser", "ParseByteColor", Static, Built},
    {"VeltoEngine.StringParser", "ParseVector2", Static, Built},
    {"VeltoEngine.StringParser", "ParseVector3", Static, Built},
    {"VeltoEngine.StringParser", "ParseVector4", Static, Built},
    {"VeltoEngine.StringParser", "ParseQuaternion", Static, Built},
    {"VeltoEngine.StringParser", "ParseRect", Static, Built},
    {"VeltoEngine.StringParser", "ParseIntArray", Static, Built},
    {"VeltoEngine.StringParser", "ParseIntMatrix", Static, Built},
    // SoundManager: sound
    {"SoundManager", "PlayEffect", Method, Built},
    {"SoundManager", "StopEffect", Method, Built},
    {"SoundManager", "getEffectLength", Method, Built},
    {"SoundManager", "PauseAllEffects", Method, Built},
    {"SoundManager", "ResumeAllEffects", Method, Built},
    {"SoundManager", "EnableSound", Method, Built},
    {"SoundManager", "GC", Method, Built},
    {"SoundManager", "RemoveAllEffect", Method, Built},
    {"SoundManager", "PlayMusic", Method, Built},
    {"SoundManager", "StopMusic", Method, Built},
    {"SoundManager", "StopBackground", Method, Built},
    {"SoundManager", "PauseMusic", Method, Built},
    {"SoundManager", "ResumeMusic", Method, Built},
    {"SoundManager", "EnableMusic", Method, Built},
    {"SoundManager", "SetMusicVolume", Method, Built},
    {"SoundManager", "PlayDownSound", Method, Built},
    {"SoundManager", "StopDownSound", Method, Built},
    {"SoundManager", "GetDownSoundIsPlaying", Method, Built},
    {"SoundManager", "getSoundLength", Method, Built},
    {"SoundManager", "startPayTelSound", Method, Built},
    {"SoundManager", "audio_exp", Property, Built},
    // VideoManager: video
    {"VideoManager", "initEvent", Method, Built},
    {"VideoManager", "PlayVideo", Method, Built},
    {"VideoManager", "PauseVideo", Method, Built},
    {"VideoManager", "StopVideo", Method, Built},
    {"VideoManager", "SeekTo", Method, Built},
    {"VideoManager", "GetSeekPosition", Method, Built},
    {"VideoManager", "GetCurrentState", Method, Built},
    {"VideoManager", "CloseVideo", Method, Built},
    {"VideoManager", "UnLoad", Method, Built},
    {"VideoManager", "OnMediaPlayerEvent", Method, Built},
    {"VideoManager", "OnTerminate", Method, Built},
    // GlideManager: tween helpers
    {"GlideManager", "DoMoveWithMore", Method, Built},
    {"GlideManager", "DOSequence", Method, Built},
    {"GlideManager", "onSkipToBottomShow", Method, Built},
    {"GlideManager", "DoText", Method, Built},
    {"GlideManager", "DoScale", Method, Built},
    {"GlideManager", "DoAnchorMove", Method, Built},
    {"GlideManager", "DOAnchorPosY", Method, Built},
    {"GlideManager", "DORotate", Method, Built},
    {"GlideManager", "DOShark", Method, Built},
    // SdkManager: SDK bridge
    {"SdkManager", "getPlatform", Method, Built},
    {"SdkManager", "hasAds", Method, Built},
    {"SdkManager", "initAds", Method, Built},
    {"SdkManager", "startLogin", Method, Built},
    {"SdkManager", "loginCallBack", Method, Built},
    {"SdkManager", "startPay", Method, Built},
    {"SdkManager", "payCallBack", Method, Built},
    {"SdkManager", "restorePay", Method, Built},
    {"SdkManager", "restorePayCallback", Method, Built},
    {"SdkManager", "playGoogleVideoAd", Method, Built},
    {"SdkManager", "playVideoCallback", Method, Built},
    {"SdkManager", "showBannerAd", Method, Built},
    {"SdkManager", "closeBannerAd", Method, Built},
    {"SdkManager", "playGoogleInsertAd", Method, Built},
    {"SdkManager", "appPraise", Method, Built},
    {"SdkManager", "ExitGame", Method, Built},
    {"SdkManager", "ClipData", Method, Built},
    {"SdkManager", "TGLogin", Method, Built},
    {"SdkManager", "TGOnChargeRequest", Method, Built},
    {"SdkManager", "TGOnChargeSuccess", Method, Built},
    {"SdkManager", "TGOnReward", Method, Built},
    {"SdkManager", "TGOnPurchase", Method, Built},
    {"SdkManager", "TGOnUse", Method, Built},
    {"SdkManager", "TGOnEvent", Method, Built},
    {"SdkManager", "initUserInfo", Method, Built},
    {"SdkManager", "doAction", Method, Built},
    {"SdkManager", "TalkDataManger", StaticProperty, Built},
    {"SdkManager", "currentTime", StaticProperty, Built},
    // SystemSettings: settings
    {"SystemSettings", "Load", Method, Built},
    {"SystemSettings", "Get", Method, Built},
    {"SystemSettings", "Set", Method, Built},
    {"SystemSettings", "RegisterSetting", Method, Built},
    {"SystemSettings", "Flush", Method, Built},
    // CommonConfig: common configuration
    {"CommonConfig", "Load", Method, Built},
    {"CommonConfig", "GetSoundPath", Method, Built},
    {"CommonConfig", "ClearNames", Method, Built},
    // TouchListener: touch dispatch
    {"TouchListener", "On_TouchStart", Method, Built},
    {"TouchListener", "On_TouchDown", Method, Built},
    {"TouchListener", "On_TouchUp", Method, Built},
    {"TouchListener", "On_SimpleTap", Method, Built},
    {"TouchListener", "On_LongTapStart", Method, Built},
    {"TouchListener", "On_LongTapEnd", Method, Built},
    {"TouchListener", "On_SwipeStart", Method, Built},
    {"TouchListener", "On_Swipe", Method, Built},
    {"TouchListener", "On_SwipeEnd", Method, Built},
    {"TouchListener", "On_Twist", Method, Built},
    {"TouchListener", "On_Pinch", Method, Built},
    {"TouchListener", "On_PinchEnd", Method, Built},
    // TouchDispatcher: touch dispatch
    {"TouchDispatcher", "AddTouchListener", Method, Built},
    {"TouchDispatcher", "RemoveTouchListener", Method, Built},
    {"TouchDispatcher", "LastTouchEventTime", Property, Built},
    // CameraControl: camera control
    {"VeltoEngine.CameraControl", "Distance", Property, Built},
    {"VeltoEngine.CameraControl", "IsTwist", Property, Built},
    {"VeltoEngine.CameraControl", "SetOutLineShader", Method, Built},
    {"VeltoEngine.CameraControl", "SetBlur", Method, Built},
    {"VeltoEngine.CameraControl", "ResetRotate", Method, Built},
    {"VeltoEngine.CameraControl", "normalized", Method, Built},
    {"VeltoEngine.CameraControl", "AddAnimation", Method, Built},
    {"VeltoEngine.CameraControl", "PlayAnimation", Method, Built},
    {"VeltoEngine.CameraControl", "StopAnimation", Method, Built},
    {"VeltoEngine.CameraControl", "GetCameraAroundPosition", Method, Built},
    {"VeltoEngine.CameraControl", "RotateAround", Method, Built},
    {"VeltoEngine.CameraControl", "MoveTo", Method, Built},
    // UILuaBridge: UI bridge
    {"UILuaBridge", "GetMainComponent", Method, Built},
    {"UILuaBridge", "Invoke", Method, Built},
    {"UILuaBridge", "close", Method, Built},
    {"UILuaBridge", "SetBtnSpriteState", Method, Built},
    {"UILuaBridge", "GetLocalPositionInRectangle", Method, Built},
    {"UILuaBridge", "GetWorldPosition", Method, Built},
    {"UILuaBridge", "GetLocalPositionInRectangleByWorldPosition", Method, Built},
    {"UILuaBridge", "GetCrossInfoByWorldPosition", Method, Built},
    {"UILuaBridge", "PlayAnimation", Method, Built},
    {"UILuaBridge", "PlayAnimations", Method, Built},
    {"UILuaBridge", "SampleAnimation", Method, Built},
    {"UILuaBridge", "OnValueChangle", Method, Built},
    // UIEventListener: pointer-event listener
    {"UIEventListener", "Get", Static, Built},
    {"UIEventListener", "onClick", Property, Built},
    {"UIEventListener", "onDown", Property, Built},
    {"UIEventListener", "onEnter", Property, Built},
    {"UIEventListener", "onExit", Property, Built},
    {"UIEventListener", "onUp", Property, Built},
    {"UIEventListener", "onSelect", Property, Built},
    {"UIEventListener", "onUpdateSelect", Property, Built},
    {"UIEventListener", "onBeginDrag", Property, Built},
    {"UIEventListener", "onDrag", Property, Built},
    {"UIEventListener", "onEndDrag", Property, Built},
    // GridScroller: recycling grid scroller
    {"GridScroller", "Init", Method, Built},
    {"GridScroller", "RefreshCurrentData", Method, Built},
    {"GridScroller", "RefreshCurrent", Method, Built},
    {"GridScroller", "GetItemRectTransform", Method, Built},
    {"GridScroller", "ScrollToItemByIndex", Method, Built},
    {"GridScroller", "AddItem", Method, Built},
    {"GridScroller", "DeleteItem", Method, Built},
    {"GridScroller", "OnValueChanged", Method, Built},
    {"GridScroller", "ItemCount", Property, Built},
    // SuperText: rich text
    {"SuperText", "text", Property, Built},
    {"SuperText", "OrignText", Property, Built},
    {"SuperText", "onHrefClick", Property, Built},
    {"SuperText", "SetVerticesDirty", Method, Built},
    {"SuperText", "OnPointerDown", Method, Built},
    {"SuperText", "OnPointerUp", Method, Built},
    // BoundText: rich text bounds
    {"BoundText", "TextBounds", Property, Built},
    {"BoundText", "textMask", Property, Built},
    // GuideObject: guide objects
    {"GuideObject", "Reset", Method, Built},
    {"GuideObject", "OnTriggerGuide", Method, Built},
    {"GuideObject", "OnRequestGuide", Method, Built},
    {"GuideObject", "AddListener", Method, Built},
    {"GuideObject", "EnableGuide", StaticProperty, Built},
    {"GuideObject", "delayTime", Property, Built},
    {"GuideObject", "triggerType", Property, Built},
    {"GuideObject", "needTriggeer", Property, Built},
    {"GuideObject", "guideObjectType", Property, Built},
    // GuideMask: guide mask
    {"GuideMask", "guideObject", Property, Built},
    {"GuideMask", "mIsWeakGuide", Property, Built},
    {"GuideMask", "mIsHardGuide", Property, Built},
    {"GuideMask", "finger", Property, Built},
    {"GuideMask", "maskRect", Property, Built},
    {"GuideMask", "ResetMask", Method, Built},
    {"GuideMask", "UpdateUIGuideMask", Method, Built},
    {"GuideMask", "UpdateSceneGuideMask", Method, Built},
    {"GuideMask", "GetAttackGuideStartPos", Method, Built},
    {"GuideMask", "GetAttackGuideEndPos", Method, Built},
    {"GuideMask", "GetFingerPosition", Method, Built},
    {"GuideMask", "IsRaycastLocationValid", Method, Built},
    // UIPageView: page view
    {"UIPageView", "InitPage", Method, Built},
    {"UIPageView", "LayoutNorPage", Method, Built},
    {"UIPageView", "LayoutGrid", Method, Built},
    {"UIPageView", "PageTo", Method, Built},
    {"UIPageView", "GetCurrentPageIndex", Method, Built},
    {"UIPageView", "GetGridParentByPos", Method, Built},
    {"UIPageView", "OnBeginDrag", Method, Built},
    {"UIPageView", "OnEndDrag", Method, Built},
    {"UIPageView", "OnPageChanged", Property, Built},
    {"UIPageView", "CreateItemCall", Property, Built},
    {"UIPageView", "smooting", Property, Built},
    // UIPageViewMark: page marks
    {"UIPageViewMark", "toggleGroup", Property, Built},
    {"UIPageViewMark", "togglePrefab", Property, Built},
    {"UIPageViewMark", "pageView", Property, Built},
    {"UIPageViewMark", "count", Property, Built},
    // UIScrollRectControl: scroll control
    {"UIScrollRectControl", "OnEndDrag", Method, Built},
    {"UIScrollRectControl", "mBar", Property, Built},
    {"UIScrollRectControl", "OnDragEndCallBack", Property, Built},
    // UIVLayout: vertical layout
    {"UIVLayout", "UpdateLayout", Method, Built},
    {"UIVLayout", "DestoryItem", Method, Built},
    {"UIVLayout", "IsUpdateLayout", Property, Built},
    {"UIVLayout", "TopMargin", Property, Built},
    {"UIVLayout", "BottomMargin", Property, Built},
    {"UIVLayout", "LeftMargin", Property, Built},
    {"UIVLayout", "RightMargin", Property, Built},
    {"UIVLayout", "Spacing", Property, Built},
    // NoticeManager: notices
    {"NoticeManager", "ShowNotice", Method, Built},
    {"NoticeManager", "ClearAllNotices", Method, Built},
    // ProgressBar: progress bar
    {"ProgressBar", "aniTime", Property, Built},
    {"ProgressBar", "mComplete", Property, Built},
    {"ProgressBar", "Value", Property, Built},
    {"ProgressBar", "ValueNoAnim", Property, Built},
    {"ProgressBar", "MaxValue", Property, Built},
    {"ProgressBar", "ProgressValue", Property, Built},
    {"ProgressBar", "BackImage", Property, Built},
    {"ProgressBar", "FrontImage", Property, Built},
    {"ProgressBar", "AniFrontImage", Property, Built},
    // Switch: switch
    {"Switch", "onSwitch", Property, Built},
    {"Switch", "checkImage", Property, Built},
    {"Switch", "uncheckImage", Property, Built},
    {"Switch", "switchImage", Property, Built},
    {"Switch", "aniTime", Property, Built},
    {"Switch", "switchOffset", Property, Built},
    {"Switch", "interactable", Property, Built},
    {"Switch", "enableAni", Property, Built},
    {"Switch", "IsOn", Property, Built},
    {"Switch", "IsOn_NoAni", Property, Built},
    // TextMask: typewriter text
    {"TextMask", "speak", Method, Built},
    {"TextMask", "initMask", Method, Built},
    {"TextMask", "onSpeedEnd", Property, Built},
    {"TextMask", "speed", Property, Built},
    {"TextMask", "pause", Property, Built},
    {"TextMask", "ReqInit", Property, Built},
    {"TextMask", "speaking", Property, Built},
    {"TextMask", "text", Property, Built},
    // Panel_Bg: panel effects
    {"Panel_Bg", "ChangeEffect0", Method, Built},
    {"Panel_Bg", "ChangeEffect1", Method, Built},
    {"Panel_Bg", "SetDefaultMat", Method, Built},
    // Tab: tabs
    {"Tab", "OnSelected", Method, Built},
    {"Tab", "OnUnSelected", Method, Built},
    {"Tab", "OnPointerClick", Method, Built},
    {"Tab", "OnSubmit", Method, Built},
    // TabGroup: tab groups
    {"TabGroup", "NotifyTabOn", Method, Built},
    {"TabGroup", "SelectTab", Method, Built},
    {"TabGroup", "UnSelectTab", Method, Built},
    {"TabGroup", "RegisterTab", Method, Built},
    {"TabGroup", "UnregisterTab", Method, Built},
    {"TabGroup", "AnyTabsOn", Method, Built},
    {"TabGroup", "Clear", Method, Built},
};

// The members every manager singleton shows.
constexpr struct {
    // Only name and kind are kept here; WithManagerBases supplies the class and marks the row
    // Built. With 18 classes flagged as managers and seven entries here, that makes 126 extra
    // rows.
    const char* name;
    OpKind kind;
} kManagerBase[] = {{"Instance", StaticProperty}, {"Create", Static},     {"Init", Method},
                    {"Terminate", Method},        {"Initialized", Property}, {"GetHideFlag", Method},
                    {"DestoryOnLoad", Method}};

// The registry key of the set of this state's placeholder functions.
const char kPlaceholdersKey = 0;

// Upvalue 1 holds the finished "Class.Name" text, so one C function serves as method, static,
// getter or setter and ignores whatever arguments it gets. luaL_error doesn't return; the return
// only satisfies the signature. When the direct caller is Lua code, the message starts with that
// caller's chunk and line.
int RaiseNotAvailable(lua_State* L) {
    return luaL_error(L, "%s is not available in this build", lua_tostring(L, lua_upvalueindex(1)));
}

// Linear search by exact, case-sensitive name. Null means the core has no class of that name or
// the state has no core, and callers then fall back to the global table at the dotted path. The
// result points at the core's own entry, not at a copy.
const ClassInfo* FindClassByName(lua_State* L, std::string_view name) {
    // A state without a StateCore is treated like an unknown class rather than an error, so the
    // fallback paths still work on it.
    StateCore* core = StateCore::From(L);
    if (!core) return nullptr;
    for (const ClassInfo& c : core->classes)
        if (c.name == name) return &c;
    return nullptr;
}

// Pushes the placeholders' set, creating it on first use.
void PushPlaceholderSet(lua_State* L) {
    // The key is the address of kPlaceholdersKey, which can't collide with the string keys or the
    // integer references other code puts in the registry. The cast is only there because the Lua
    // call takes a non-const pointer; nothing is written through it.
    lua_pushlightuserdata(L, const_cast<char*>(&kPlaceholdersKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    // On this path the set is already on top of the stack, so each way out leaves exactly one new
    // value.
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<char*>(&kPlaceholdersKey));
    // The assignment below pops a key and a value, so a second copy of the table is stored and the
    // first stays on the stack for the caller.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes a new placeholder function for cls.name and records it.
void PushPlaceholder(lua_State* L, const char* cls, const char* name) {
    // The joined text is a temporary, which is fine because Lua makes its own copy of the string
    // before the statement ends.
    lua_pushstring(L, (std::string(cls) + "." + name).c_str());
    // The closure takes the string off the stack as its upvalue. Having an upvalue also makes each
    // placeholder a distinct function object, so each one needs its own entry in the set.
    lua_pushcclosure(L, RaiseNotAvailable, 1);
    // Stack from here: function, set, function copy, true. The assignment uses up the last two and
    // the final pop drops the set, leaving the new function for the caller to store. The set holds
    // its keys strongly, so recorded placeholders live as long as the state.
    PushPlaceholderSet(L);
    lua_pushvalue(L, -2);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// t[name] looked up through t's __index chain (the tables of a class chain
// to its base's), or nil.
void PushFromRef(lua_State* L, int ref, const char* name) {
    // The reference must lead to a table, as the field read on nil would raise an error.
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    // Not a raw read on purpose: following __index is what finds a member declared on a base
    // class. A member missing in the whole chain comes back as nil.
    lua_getfield(L, -1, name);
    // Drops the table from under the result, so the net effect is one pushed value.
    lua_remove(L, -2);
}

// Pushes the global at a dotted path, or nil.
void PushGlobalPath(lua_State* L, std::string_view path) {
    // The walk keeps one value on the stack, the table reached so far, starting with the globals.
    // An empty path therefore yields the globals table itself.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    while (!path.empty()) {
        const size_t dot = path.find('.');
        const std::string_view part = path.substr(0, dot);
        // Checked before each step, so a missing or non-table value in the middle of the path
        // gives nil instead of an error. The last value is not checked and may be of another type,
        // which is why callers test for a table themselves.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_pushlstring(L, part.data(), part.size());
        // Raw, so a metatable on the globals or on a namespace table can neither raise an error
        // nor invent a value for a name that isn't there.
        lua_rawget(L, -2);
        lua_remove(L, -2);
        // For "VeltoEngine.Messenger" the dot is at 11: the first round looks up "VeltoEngine" and
        // leaves "Messenger", the second finds no dot, takes the whole rest and empties the path,
        // which ends the loop.
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
}

// A class with no glue yet: a plain table under its name whose rows are
// its placeholders and whose any other member fails the same way.
// Properties of such a class live in its metatable's "__props", read
// through __index so that Class.Name raises at once.
int UnbuiltClassIndex(lua_State* L) {
    // Upvalue 1 is the class table's metatable, argument 1 the class table and argument 2 the
    // missing key. Lua calls this only for keys absent from the class table, so method and static
    // placeholders stored there are read normally and raise only when called.
    lua_getfield(L, lua_upvalueindex(1), "__props");
    lua_pushvalue(L, 2);
    // Raw, with the key as it came, so keys of other types are accepted too and simply find
    // nothing.
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) {
        // The function found is the property's placeholder, so this call raises with the
        // property's own name and control doesn't come back to the return below.
        lua_call(L, 0, 0);
        return 0;
    }
    // Drops the nil and the "__props" table before the general error is put together.
    lua_pop(L, 2);
    lua_getfield(L, lua_upvalueindex(1), "__name");
    const std::string cls = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    // Only a real string is printed as the member name; for another key its type is named, so
    // indexing with 1 reports "Class.number". Asking for the type first also avoids lua_tostring,
    // which would turn a number on the stack into a string.
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : luaL_typename(L, 2);
    return luaL_error(L, "%s.%s is not available in this build", cls.c_str(), key);
}

// Leaves the table for the class on the stack, creating it and any namespace tables on its path
// when needed. The rows of one class share the table, because the first row creates it and later
// rows find it again.
void PushUnbuiltClassTable(lua_State* L, const char* cls) {
    PushGlobalPath(L, cls);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 2);
    lua_pushstring(L, cls);
    lua_setfield(L, -2, "__name");
    lua_newtable(L);
    lua_setfield(L, -2, "__props");
    // The index function gets the metatable itself as upvalue, so it can reach "__name" and
    // "__props" without asking the class table for its metatable. The resulting cycle of
    // references is no problem for Lua's collector.
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, UnbuiltClassIndex, 1);
    lua_setfield(L, -2, "__index");
    // Takes the metatable off the stack; the class table stays below everything the path walk
    // pushes and is also what the function finally leaves.
    lua_setmetatable(L, -2);
    // Store it at the dotted path.
    std::string_view path(cls);
    // At the top of each round the stack holds the class table and, above it, the table the next
    // part of the path goes into.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (;;) {
        const size_t dot = path.find('.');
        const std::string_view part = path.substr(0, dot);
        lua_pushlstring(L, part.data(), part.size());
        // Last part of the path: the class table, three down from the top here, is stored under
        // it, and dropping the container leaves just the class table. A name without a dot, such
        // as "Tab", gets here in the first round and becomes a plain global.
        if (dot == std::string_view::npos) {
            lua_pushvalue(L, -3);
            lua_rawset(L, -3);
            lua_pop(L, 1);
            return;
        }
        // The key is copied because the raw read replaces it, and the original is needed again if
        // a namespace table has to be created.
        lua_pushvalue(L, -1);
        lua_rawget(L, -3);
        // A namespace that isn't a table yet is created and stored under its name; an existing one
        // is kept, so classes sharing a prefix such as "VeltoEngine" end up side by side in it.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -2);
            // The stack is now class, container, key, new table, key, new table, so -5 is the
            // container. The last two are used up, which gives the same layout as when the
            // namespace already existed.
            lua_rawset(L, -5);
        }
        // Removes the key, then the container, so the namespace table becomes the container of the
        // next round.
        lua_remove(L, -2);
        lua_remove(L, -2);
        path = path.substr(dot + 1);
    }
}

// Takes the value off the stack as well as testing it, so a caller can't use the value afterwards.
bool IsNil(lua_State* L) {
    const bool nil = lua_isnil(L, -1);
    lua_pop(L, 1);
    return nil;
}

// table(ref)[name] = the value on top, popped; raw, past a class table's
// own assignment rule.
void SetInRefRaw(lua_State* L, int ref, const char* name) {
    // The value is under the table and the name by the time it is copied, hence index -3. The
    // final pop removes the table and the caller's original value together. Only this one table is
    // written, so a base class's table is left as it was.
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushstring(L, name);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

// The explicit rows come first in their order, followed by the shared rows for one manager after
// another in the order of kClasses. Copying is cheap and lasting, since the class and member names
// of the added rows point at the constant tables above.
std::vector<LuaOperation> WithManagerBases() {
    std::vector<LuaOperation> all(std::begin(kOperations), std::end(kOperations));
    for (const LuaClassState& c : kClasses) {
        // LuaHost isn't flagged as a manager, so it gets none of the shared rows; its "Instance"
        // is an explicit row instead.
        if (!c.manager) continue;
        for (const auto& m : kManagerBase) all.push_back({c.cls, m.name, m.kind, Built});
    }
    return all;
}

}  // namespace

// The explicit rows only, without the members shared by the managers; AllLuaOperations includes
// those. The span views a constant array, so it needs no owner.
std::span<const LuaOperation> LuaOperations() { return kOperations; }
std::span<const LuaClassState> LuaClasses() { return kClasses; }
std::span<const LuaOperation> AllLuaOperations() {
    // Built on the first call and not changed afterwards, so the spans handed out keep pointing at
    // valid rows. Initialisation of a local static is safe even when two threads make the first
    // call together.
    static const std::vector<LuaOperation> all = WithManagerBases();
    return all;
}

// Gives the text a placeholder raises, without the script position Lua may put in front: "Tab" and
// "OnSubmit" give "Tab.OnSubmit is not available in this build". The wording is repeated in
// RaiseNotAvailable and UnbuiltClassIndex, so the three must be changed together.
std::string NotAvailableMessage(const char* cls, const char* name) {
    return std::string(cls) + "." + name + " is not available in this build";
}

// Pushes exactly one value, nil when the state has nothing for the row. For a property this is the
// getter function, not the property's value, and the setter isn't looked at. Nothing is called, so
// a row can be examined without setting off its placeholder.
void PushOperation(lua_State* L, const LuaOperation& op) {
    const ClassInfo* info = FindClassByName(L, op.cls);
    if (!info) {
        PushGlobalPath(L, op.cls);
        if (!lua_istable(L, -1)) return;  // nil stays
        lua_pushstring(L, op.name);
        // Must be raw: an ordinary read of a missing key would run UnbuiltClassIndex, which raises
        // instead of answering nil.
        lua_rawget(L, -2);
        // The order of the two tests matters. The metatable is pushed only when the value is nil
        // and a metatable exists, and the pops inside the block count on it being there.
        if (lua_isnil(L, -1) && lua_getmetatable(L, -2)) {  // a property of a class with no glue
            lua_getfield(L, -1, "__props");
            if (lua_istable(L, -1)) {
                lua_getfield(L, -1, op.name);
                // The stack is class table, nil, metatable, "__props", result, so -4 is the nil;
                // the result takes its place and the pop below removes the two tables above it.
                lua_replace(L, -4);
            }
            lua_pop(L, 2);
        }
        // Removes the class table from under the result, whether that came from the table, from
        // "__props" or is still nil.
        lua_remove(L, -2);
        return;
    }
    switch (op.kind) {
        case Method: PushFromRef(L, info->membersRef, op.name); return;
        case Property: PushFromRef(L, info->gettersRef, op.name); return;
        case StaticProperty: PushFromRef(L, info->staticGettersRef, op.name); return;
        case Static:
            // The class table itself, then its bases' (statics are stored in
            // the table; inherited ones are found through the base tables).
            for (const ClassInfo* c = info; c; c = c->base) {
                // Raw reads, one class at a time, so the nearest class that has the name wins and
                // no index function of a class table runs on the way.
                lua_rawgeti(L, LUA_REGISTRYINDEX, c->tableRef);
                lua_pushstring(L, op.name);
                lua_rawget(L, -2);
                lua_remove(L, -2);
                if (!lua_isnil(L, -1)) return;
                // Clears the nil before the base class is tried, so the stack doesn't grow with
                // the depth of the chain.
                lua_pop(L, 1);
            }
            lua_pushnil(L);
            return;
    }
    // Reached only when the kind is none of the four above; it keeps the promise of one pushed
    // value.
    lua_pushnil(L);
}

// Tells a placeholder from a real member by function identity, so it works wherever the function
// was read from. The stack is left as it was, though the first call in a state creates the set.
bool IsPlaceholder(lua_State* L, int idx) {
    // Placeholders are C functions, so nil, tables and functions written in Lua are turned away
    // without touching the registry.
    if (!lua_iscfunction(L, idx)) return false;
    // The set is pushed before the value is read again, which would shift a relative index: with
    // five values on the stack, -1 becomes 5 - 1 + 1 = 5. Pseudo-indices, at or below
    // LUA_REGISTRYINDEX, don't depend on the stack height and stay as they are.
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    PushPlaceholderSet(L);
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    // A function that was never recorded gives nil here, which converts to false.
    const bool is = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return is;
}

// Goes through the explicit rows only; the managers' shared rows are added as Built and would have
// nothing to do here. Each round leaves the stack as it found it.
void RegisterPlaceholders(lua_State* L) {
    for (const LuaOperation& op : kOperations) {
        if (op.state != Placeholder) continue;
        PushOperation(L, op);
        // The lookup follows base classes, so an inherited member also counts as present and isn't
        // hidden by a placeholder. A placeholder from an earlier row or run counts too, so
        // duplicate rows or a second call add nothing.
        if (!IsNil(L)) continue;  // built already: its row is left to flip
        const ClassInfo* info = FindClassByName(L, op.cls);
        if (!info) {
            PushUnbuiltClassTable(L, op.cls);
            // A property is used by reading it, so its placeholder can't sit in the class table,
            // where a read would just hand back a function. In "__props" it is out of direct reach
            // and the read goes through UnbuiltClassIndex, which raises.
            if (op.kind == Property || op.kind == StaticProperty) {
                lua_getmetatable(L, -1);
                lua_getfield(L, -1, "__props");
                PushPlaceholder(L, op.cls, op.name);
                lua_setfield(L, -2, op.name);
                // Drops "__props" and the metatable, leaving the class table for the pop shared
                // with the other branch.
                lua_pop(L, 2);
            } else {
                // Stored directly in the class table: looking the member up gives a function, and
                // the error comes when a script calls it.
                PushPlaceholder(L, op.cls, op.name);
                lua_setfield(L, -2, op.name);
            }
            lua_pop(L, 1);
            // There is no ClassInfo in this case, so the switch below, which reads its references,
            // must not be reached.
            continue;
        }
        switch (op.kind) {
            case Method:
                PushPlaceholder(L, op.cls, op.name);
                // Goes into the class's own member table, so only this class and those that look
                // members up through it see the placeholder, not its base.
                SetInRefRaw(L, info->membersRef, op.name);
                break;
            case Static:
                PushPlaceholder(L, op.cls, op.name);
                SetInRefRaw(L, info->tableRef, op.name);
                break;
            case Property:
                PushPlaceholder(L, op.cls, op.name);
                SetInRefRaw(L, info->gettersRef, op.name);
                // Reading and assigning go through separate tables, so each needs an entry for
                // both to raise. The helper uses up the function it stores, hence a second
                // placeholder rather than the same one again.
                PushPlaceholder(L, op.cls, op.name);
                SetInRefRaw(L, info->settersRef, op.name);
                break;
            // Same pairing as for Property, but in the tables for members reached through the
            // class itself rather than through an object.
            case StaticProperty:
                PushPlaceholder(L, op.cls, op.name);
                SetInRefRaw(L, info->staticGettersRef, op.name);
                PushPlaceholder(L, op.cls, op.name);
                SetInRefRaw(L, info->staticSettersRef, op.name);
                break;
        }
    }
}

}  // namespace lua::glue
