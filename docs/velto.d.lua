---@meta
-- Generated from the host's Lua registrations by `velto lua-api docs` (regenerate with `make lua-api`); do not edit by hand.

---@class AdsConfigs
---@field name string
---@field id string
---@field bannelId string
---@field insertId string
---@field videoId string
AdsConfigs = {}
---@return AdsConfigs?
function AdsConfigs.New() end

---@class Animation : Component
---@field isPlaying boolean read-only
---@field clip AnimationClip? read-only
Animation = {}
---@param a1 string?
---@return boolean
function Animation:Play(a1) end
---@param a1 string?
function Animation:Stop(a1) end
---@param a1 string
---@return boolean
function Animation:IsPlaying(a1) end
function Animation:Sample() end
---@return number
function Animation:GetClipCount() end
---@param a1 string
---@return AnimationState?
function Animation:GetState(a1) end
---@param a1 AnimationClip?
---@param a2 string
---@return boolean
function Animation:AddClip(a1, a2) end
---@param a1 string
function Animation:RemoveClip(a1) end

---@class AnimationClip
---@field name string read-only
---@field length number read-only
AnimationClip = {}

---@class AnimationState
---@field name string read-only
---@field clip AnimationClip? read-only
---@field time number
---@field normalizedTime number
---@field speed number
---@field length number read-only
---@field wrapMode number
---@field enabled boolean
AnimationState = {}

---@class Animator : Component
---@field hasController boolean read-only
---@field currentState string read-only
Animator = {}
---@param a1 string
function Animator:SetTrigger(a1) end
---@param a1 string
function Animator:ResetTrigger(a1) end
---@param a1 string
---@return boolean
function Animator:GetTrigger(a1) end

---@class AttackGuideObject : UIGuideObject
---@field guideType number
---@field maskObj GuideMask?
AttackGuideObject = {}
---@return table
function AttackGuideObject:GetFingerPos() end
---@return boolean
function AttackGuideObject:IsUIStep() end

---@class AudioClip
---@field name string read-only
---@field length number read-only
AudioClip = {}

---@class AudioSource : Component
---@field clip AudioClip?
---@field loop boolean
---@field spatialBlend number
---@field minDistance number
---@field maxDistance number
---@field mute boolean
---@field volume number
---@field isPlaying boolean read-only
---@field time number read-only
AudioSource = {}
function AudioSource:Play() end
---@param a1 number
function AudioSource:PlayDelayed(a1) end
function AudioSource:Stop() end
function AudioSource:Pause() end
function AudioSource:UnPause() end

---@class BaseImage : Graphic
---@field sprite Sprite?
---@field overrideSprite Sprite?
---@field preferredWidth number read-only
---@field preferredHeight number read-only
---@field minWidth number read-only
---@field minHeight number read-only
---@field flexibleWidth number read-only
---@field flexibleHeight number read-only
---@field layoutPriority number read-only
BaseImage = {}

---@class BoundText : Text
---@field TextBounds userdata[] read-only
---@field textMask TextMask?
BoundText = {}

---@class Button : Component
Button = {}
---@param a1 function
---@return number
function Button:AddClick(a1) end
---@param a1 number
---@return boolean
function Button:RemoveClick(a1) end
function Button:Click() end

---@class Camera : Component
---@field fieldOfView number
Camera = {}

---@class CircleImage : BaseImage
---@field fillPercent number
---@field fill boolean
---@field thickness number
---@field segements number
CircleImage = {}
---@param a1 table
---@param a2 Camera?
---@return boolean
function CircleImage:IsRaycastLocationValid(a1, a2) end

---@class CommonConfig : Component
---@field Instance CommonConfig? read-only
---@field Initialized boolean read-only
---@field configPath string read-only
---@field SoundList table<number, CommonConfig.SoundData>
CommonConfig = {}
---@return CommonConfig?
function CommonConfig.Create() end
function CommonConfig:Init() end
function CommonConfig:Terminate() end
---@return number
function CommonConfig:GetHideFlag() end
---@return boolean
function CommonConfig:DestoryOnLoad() end
function CommonConfig:OnInit() end
function CommonConfig:OnTerminate() end
function CommonConfig:OnAppQuit() end
function CommonConfig:Load() end
---@param a1 number
---@param a2 number
---@return string
function CommonConfig:GetSoundPath(a1, a2) end
function CommonConfig:ClearNames() end

CommonConfig = CommonConfig or {}
---@class CommonConfig.SoundData
---@field id number
---@field path string
---@field type number
CommonConfig.SoundData = {}

---@class Component
---@field gameObject GameObject? read-only
---@field name string read-only
---@field enabled boolean
---@field typeName string read-only
Component = {}

---@class DownManager : Component
---@field Instance DownManager? read-only
---@field Initialized boolean read-only
---@field downInfo string
---@field f_down number
DownManager = {}
---@return DownManager?
function DownManager.Create() end
function DownManager:Init() end
function DownManager:Terminate() end
---@return number
function DownManager:GetHideFlag() end
---@return boolean
function DownManager:DestoryOnLoad() end
function DownManager:OnInit() end
function DownManager:OnTerminate() end
function DownManager:OnAppQuit() end
---@param a1 string
---@param a2 string
---@param a3 string
---@param a4 any
---@param a5 function
---@param a6 function
---@param a7 function
function DownManager:initLuaDown(a1, a2, a3, a4, a5, a6, a7) end
---@param a1 string
---@param a2 string
---@param a3 string
---@param a4 fun(a1: string, a2: number)
---@param a5 fun()
---@param a6 boolean
function DownManager:InitDown(a1, a2, a3, a4, a5, a6) end
---@param a1 string
---@param a2 string
---@param a3 string
---@return TaskHandle
function DownManager:StartDownload(a1, a2, a3) end
function DownManager:StopAll() end
---@param a1 string
function DownManager:DownComplete(a1) end

---@class DownloadService : Component
---@field Instance DownloadService? read-only
---@field Initialized boolean read-only
DownloadService = {}
---@return DownloadService?
function DownloadService.Create() end
function DownloadService:Init() end
function DownloadService:Terminate() end
---@return number
function DownloadService:GetHideFlag() end
---@return boolean
function DownloadService:DestoryOnLoad() end
function DownloadService:OnInit() end
function DownloadService:OnTerminate() end
function DownloadService:OnAppQuit() end

---@class Dropdown : Component
---@field value number
---@field interactable boolean
---@field options string[] read-only
---@field onValueChanged UIEventInt? read-only
---@field IsExpanded boolean read-only
Dropdown = {}
---@param a1 number
function Dropdown:SetValueWithoutNotify(a1) end
---@param a1 string[]
function Dropdown:AddOptions(a1) end
function Dropdown:ClearOptions() end
function Dropdown:RefreshShownValue() end
function Dropdown:Show() end
function Dropdown:Hide() end

---@class FrameLoop
FrameLoop = {}
---@param a1 function
---@return number
function FrameLoop:AddUpdate(a1) end
---@param a1 function
---@return number
function FrameLoop:AddLateUpdate(a1) end
---@param a1 function
---@return number
function FrameLoop:AddFixedUpdate(a1) end
---@param a1 number
---@return boolean
function FrameLoop:Remove(a1) end

---@class GameManager : Component
---@field Instance GameManager? read-only
---@field Initialized boolean read-only
---@field ErrorDownload boolean
---@field WriteError boolean
---@field ServerList GameManager.ServerInfo?
---@field SystemTime number read-only
GameManager = {}
---@return GameManager?
function GameManager.Create() end
function GameManager:Init() end
function GameManager:Terminate() end
---@return number
function GameManager:GetHideFlag() end
---@return boolean
function GameManager:DestoryOnLoad() end
function GameManager:CheckAppFirstRun() end
---@return boolean
function GameManager:IsAppFirstRun() end
---@param a1 string
---@param a2 string
---@return TaskHandle
function GameManager:CopyFileFromWWWToWritable(a1, a2) end
---@return TaskHandle
function GameManager:CopyFileFromObbToWritable() end
---@return TaskHandle
function GameManager:DownloadServerList() end
---@return string
function GameManager:GetServerNoticeTips() end
---@param a1 string
---@return boolean
function GameManager:CheckWhiteList(a1) end
---@param a1 number
function GameManager:SaveSysTimeInfo(a1) end
function GameManager:ReInit() end
function GameManager:OnTerminate() end

GameManager = GameManager or {}
---@class GameManager.ServerData
---@field ServerId number
---@field ServerName string
---@field ServerChineseName string
---@field ServerEnglishName string
---@field HttpConnectIP string
GameManager.ServerData = {}
---@return GameManager.ServerData?
function GameManager.ServerData.New() end

---@class GameManager.ServerInfo
---@field noticetips string
---@field chineseNoticetips string
---@field englishNoticetips string
---@field servers GameManager.ServerData[]?
---@field whitelist GameManager.WhilteList?
GameManager.ServerInfo = {}
---@return GameManager.ServerInfo?
function GameManager.ServerInfo.New() end

---@class GameManager.WhilteList
---@field Ips string[]
---@field AccountNames string[]
GameManager.WhilteList = {}
---@return GameManager.WhilteList?
function GameManager.WhilteList.New() end

---@class GameObject
---@field name string
---@field layer number
---@field activeSelf boolean read-only
---@field activeInHierarchy boolean read-only
---@field parent GameObject? read-only
---@field transform Transform? read-only
GameObject = {}
---@param a1 string
---@return GameObject?
function GameObject.Find(a1) end
---@param a1 string
---@param a2 GameObject?
---@return GameObject?
function GameObject.Create(a1, a2) end
---@param a1 GameObject?
function GameObject.Destroy(a1) end
---@param a1 boolean
function GameObject:SetActive(a1) end
---@param a1 GameObject?
function GameObject:SetParent(a1) end
---@param a1 string
---@return GameObject?
function GameObject:Find(a1) end
---@param a1 string
---@return Component?
function GameObject:GetComponent(a1) end
---@param a1 string
---@return Component?
function GameObject:AddComponent(a1) end

---@class Gesture
---@field touchCount number
---@field fingerIndex number
---@field position table
---@field startPosition table
---@field deltaPosition table
---@field deltaPinch number
---@field twistAngle number
---@field actionTime number
---@field deltaTime number
---@field isOverGui boolean
---@field pickedObject GameObject? read-only
Gesture = {}
---@return Gesture
function Gesture.New() end

---@class GlideManager : Component
---@field Instance GlideManager? read-only
---@field Initialized boolean read-only
GlideManager = {}
---@return GlideManager?
function GlideManager.Create() end
function GlideManager:Init() end
function GlideManager:Terminate() end
---@return number
function GlideManager:GetHideFlag() end
---@return boolean
function GlideManager:DestoryOnLoad() end
---@param a1 GameObject?
---@param a2 GameObject?
---@param a3 number
---@param a4 boolean?
function GlideManager:DoMoveWithMore(a1, a2, a3, a4) end
---@param ... any
---@return TweenHandle
function GlideManager:DOSequence(...) end
---@param a1 Component?
function GlideManager:onSkipToBottomShow(a1) end
---@param a1 number
---@param a2 Component?
---@param a3 string
---@return TweenHandle
function GlideManager:DoText(a1, a2, a3) end
---@param a1 GameObject?
---@param a2 table
---@param a3 table
---@param a4 number
---@return TweenHandle
function GlideManager:DoScale(a1, a2, a3, a4) end
---@param a1 GameObject?
---@param a2 table
---@param a3 table
---@param a4 number
---@param a5 boolean?
---@return TweenHandle
function GlideManager:DoAnchorMove(a1, a2, a3, a4, a5) end
---@param a1 GameObject?
---@param a2 number
---@param a3 number
---@param a4 boolean?
---@return TweenHandle
function GlideManager:DOAnchorPosY(a1, a2, a3, a4) end
---@param a1 GameObject?
---@param a2 table
---@param a3 number
---@param a4 number?
---@return TweenHandle
function GlideManager:DORotate(a1, a2, a3, a4) end
---@param a1 GameObject?
---@param a2 number
---@param a3 boolean?
---@return TweenHandle
function GlideManager:DOShark(a1, a2, a3) end

---@class GloablConfig
---@field BaseHttpURL string
---@field ServerVersionFileURL string
---@field GatewayIP string
---@field GatewayPort number
---@field AppDownloadURL string
---@field AllAndroidPlatform VeltoEngine.AndroidPlatform[]
---@field chargeURL string
---@field AndroidAdsConfig AdsConfigs[]
---@field IOSAdsConfig AdsConfigs[]
GloablConfig = {}
---@param a1 string
---@return VeltoEngine.AndroidPlatform?
function GloablConfig:getCurrentAndroidPlatform(a1) end
---@param a1 boolean
---@param a2 string
---@return AdsConfigs?
function GloablConfig:getCurrentConfigs(a1, a2) end

---@class Graphic : Component
---@field alpha number
Graphic = {}
---@param a1 number
---@param a2 number
---@param a3 number
---@param a4 number?
function Graphic:SetColor(a1, a2, a3, a4) end

---@class GridScroller : Component
---@field ItemCount number read-only
GridScroller = {}
---@param a1 any
---@param a2 number
function GridScroller:Init(a1, a2) end
function GridScroller:RefreshCurrentData() end
function GridScroller:RefreshCurrent() end
---@param a1 number
---@return RectTransform?
function GridScroller:GetItemRectTransform(a1) end
---@param a1 number
function GridScroller:ScrollToItemByIndex(a1) end
---@param a1 number
function GridScroller:AddItem(a1) end
---@param a1 number
function GridScroller:DeleteItem(a1) end
---@param a1 table
function GridScroller:OnValueChanged(a1) end

---@class GuideMask : Component
---@field guideObject GuideObject?
---@field mIsWeakGuide boolean
---@field mIsHardGuide boolean
---@field finger RectTransform?
---@field maskRect RectTransform? read-only
GuideMask = {}
function GuideMask:ResetMask() end
---@param a1 GuideObject?
function GuideMask:UpdateUIGuideMask(a1) end
---@param a1 GuideObject?
function GuideMask:UpdateSceneGuideMask(a1) end
---@return table
function GuideMask:GetAttackGuideStartPos() end
---@return table
function GuideMask:GetAttackGuideEndPos() end
---@return table
function GuideMask:GetFingerPosition() end
---@param a1 table
---@param a2 Camera?
---@return boolean
function GuideMask:IsRaycastLocationValid(a1, a2) end

---@class GuideObject : Component
---@field EnableGuide boolean
---@field delayTime number
---@field triggerType number
---@field needTriggeer boolean
---@field guideObjectType number read-only
GuideObject = {}
function GuideObject:Reset() end
function GuideObject:OnTriggerGuide() end
function GuideObject:OnRequestGuide() end
function GuideObject:AddListener() end

---@class Image : Graphic
---@field sprite Sprite?
---@field fillAmount number
Image = {}

---@class ImageNode
---@field imgPath string
---@field disabledSprite string
---@field highlightedSprite string
---@field pressedSprite string
ImageNode = {}
---@return ImageNode?
function ImageNode.New() end

---@class InputField : Component
---@field text string
---@field characterLimit number
---@field interactable boolean
---@field isFocused boolean read-only
---@field onValueChanged UIEventString? read-only
---@field onEndEdit UIEventString? read-only
InputField = {}
---@param a1 string
function InputField:SetTextWithoutNotify(a1) end
function InputField:ActivateInputField() end
function InputField:DeactivateInputField() end

---@class LayerManager
---@field Default number read-only
---@field Water number read-only
---@field UI number read-only
---@field BattleCannon number read-only
---@field BattleShip number read-only
---@field AttackOpt number read-only
---@field PlaneStand number read-only
---@field ShadowReceiver number read-only
---@field FactoryPlaneShow number read-only
---@field BattlePlane number read-only
---@field Environment number read-only
---@field Bullet number read-only
---@field WorldMapUnit number read-only
---@field Selected number read-only
---@field UIOut number read-only
---@field UIScene number read-only
---@field SkillShip number read-only
---@field WaterMask number read-only
---@field UIMask number read-only
---@field BattleCannonMask number read-only
---@field BattleShipMask number read-only
---@field AttackOptMask number read-only
---@field PlaneStandMask number read-only
---@field ShadowReceiverMask number read-only
---@field FactoryPlaneShowMask number read-only
---@field BattlePlaneMask number read-only
---@field EnvironmentMask number read-only
---@field BulletMask number read-only
---@field WorldMapUnitMask number read-only
---@field SelectedMask number read-only
---@field UIOutMask number read-only
---@field UISceneMask number read-only
---@field SkillShipMask number read-only
---@field AllAttackTargetMask number read-only
---@field ShipAllMask number read-only
LayerManager = {}

---@class LoadingProfiler
---@field state number
---@field filename string
---@field maxSize number
---@field currentSize number
LoadingProfiler = {}

---@class LuaBridge : Component
---@field EnabledUpdate boolean
---@field EnabledFixedUpdate boolean
---@field EnabledUpdatePerSecond boolean
LuaBridge = {}
---@param a1 string
---@param ... any
function LuaBridge.Invoke(a1, ...) end
---@param a1 number
---@param a2 function
---@param ... any
function LuaBridge:DelayCall(a1, a2, ...) end
---@param ... any
function LuaBridge:StopDelayCall(...) end

---@class LuaHost : Component
---@field Instance LuaHost? read-only
LuaHost = {}
---@param a1 string
function LuaHost.LogError(a1) end
---@param a1 string
---@param a2 string
function LuaHost.ReportError(a1, a2) end
---@param a1 string
function LuaHost.LogInfo(a1) end
---@param a1 string
---@return boolean
function LuaHost:DoFile(a1) end
function LuaHost:LuaGC() end
function LuaHost:Close() end

---@class MainScene : SceneBase
MainScene = {}

---@class MediaPlayer : Component
---@field targetPath string
---@field target RawImage?
---@field IsPlaying boolean read-only
---@field IsPaused boolean read-only
---@field IsFinished boolean read-only
MediaPlayer = {}
---@param a1 string
---@param a2 boolean?
---@return boolean
function MediaPlayer:OpenVideoFromFile(a1, a2) end
function MediaPlayer:CloseVideo() end
function MediaPlayer:Play() end
function MediaPlayer:Pause() end
function MediaPlayer:Stop() end
---@param a1 number
function MediaPlayer:Seek(a1) end
---@return number
function MediaPlayer:GetCurrentTimeMs() end
---@return number
function MediaPlayer:GetDurationMs() end

---@class MemoryDataManager : Component
---@field Instance MemoryDataManager? read-only
---@field Initialized boolean read-only
MemoryDataManager = {}
---@return MemoryDataManager?
function MemoryDataManager.Create() end
function MemoryDataManager:Init() end
function MemoryDataManager:Terminate() end
---@return number
function MemoryDataManager:GetHideFlag() end
---@return boolean
function MemoryDataManager:DestoryOnLoad() end
function MemoryDataManager:OnInit() end
function MemoryDataManager:OnTerminate() end
function MemoryDataManager:OnAppQuit() end

---@class NetWorkManager : Component
---@field Instance NetWorkManager? read-only
---@field Initialized boolean read-only
NetWorkManager = {}
---@return NetWorkManager?
function NetWorkManager.Create() end
function NetWorkManager:Init() end
function NetWorkManager:Terminate() end
---@return number
function NetWorkManager:GetHideFlag() end
---@return boolean
function NetWorkManager:DestoryOnLoad() end
---@param a1 string
---@param a2 string
---@param a3 function
---@param a4 string
function NetWorkManager:LuaSend(a1, a2, a3, a4) end
---@param a1 string
---@param a2 string
---@param a3 function
---@return TaskHandle
function NetWorkManager:DoPost(a1, a2, a3) end
---@param a1 string
---@param a2 string
function NetWorkManager:SendPaySuccessMessage(a1, a2) end
---@param a1 string
function NetWorkManager:SendCallBack(a1) end

---@class Notice : Component
---@field delayTime number
Notice = {}

---@class NoticeManager : Component
---@field Instance NoticeManager? read-only
---@field Initialized boolean read-only
NoticeManager = {}
---@return NoticeManager?
function NoticeManager.Create() end
function NoticeManager:Init() end
function NoticeManager:Terminate() end
---@return number
function NoticeManager:GetHideFlag() end
---@return boolean
function NoticeManager:DestoryOnLoad() end
---@param a1 RectTransform?
function NoticeManager:ShowNotice(a1) end
function NoticeManager:ClearAllNotices() end

---@class Panel_Bg : Component
Panel_Bg = {}
function Panel_Bg:ChangeEffect0() end
function Panel_Bg:ChangeEffect1() end
function Panel_Bg:SetDefaultMat() end

---@class Panel_BgEffect : Component
---@field effectType number
Panel_BgEffect = {}

---@class PointerEventData
---@field position table
---@field delta table
---@field pressPosition table
---@field pointerId number
---@field clickCount number
---@field dragging boolean
---@field pointerEnter GameObject? read-only
---@field pointerPress GameObject? read-only
---@field pointerDrag GameObject? read-only
PointerEventData = {}

---@class ProgressBar : Component
---@field aniTime number
---@field mComplete UIEvent? read-only
---@field Value number
---@field ValueNoAnim number
---@field MaxValue number read-only
---@field ProgressValue number
---@field BackImage Image?
---@field FrontImage Image?
---@field AniFrontImage Image?
ProgressBar = {}

---@class ProtoCodec
ProtoCodec = {}
---@param a1 string
---@param a2 any
---@return string
function ProtoCodec.Encode(a1, a2) end
---@param a1 string
---@param a2 string
---@return any
---@return string?
function ProtoCodec.Decode(a1, a2) end
---@param a1 string
---@return boolean
function ProtoCodec.Has(a1) end

---@class RawImage : Component
---@field texture Texture? read-only
RawImage = {}

---@class RectTransform : Transform
---@field anchoredPosition table
---@field anchoredPosition3D table
---@field sizeDelta table
---@field pivot table
---@field anchorMin table
---@field anchorMax table
---@field offsetMin table
---@field offsetMax table
---@field rect userdata read-only
RectTransform = {}

---@class ResourceManager : Component
---@field Instance ResourceManager? read-only
---@field Initialized boolean read-only
---@field BasePathURL string read-only
---@field WriteablePath string read-only
---@field IsAllFileDataDownloadFromServer boolean
---@field Config GloablConfig
---@field SharedResources string[]
---@field CachedPrefabs string[]
---@field SystemLoadingState LoadingProfiler
ResourceManager = {}
---@return ResourceManager?
function ResourceManager.Create() end
function ResourceManager:Init() end
function ResourceManager:Terminate() end
---@return number
function ResourceManager:GetHideFlag() end
---@return boolean
function ResourceManager:DestoryOnLoad() end
function ResourceManager:OnInit() end
function ResourceManager:OnTerminate() end
function ResourceManager:OnAppQuit() end
---@param a1 string
---@return string
---@return string
function ResourceManager:GetBundlePath(a1) end
---@param a1 string
---@return boolean
function ResourceManager:IsSharedResources(a1) end
---@param a1 string
---@return boolean
function ResourceManager:IsFileDownloadedFromServer(a1) end
---@param a1 string
---@return boolean
function ResourceManager:IsFileExist(a1) end
---@param a1 string
---@return string?
function ResourceManager:GetFileData(a1) end
---@param a1 string
---@param a2 boolean?
---@return string?
function ResourceManager:GetFileText(a1, a2) end
---@param a1 string
---@return string?
function ResourceManager:GetLuaScriptFileData(a1) end
---@param a1 string
---@return boolean
function ResourceManager:LoadConfig(a1) end
---@return VeltoEngine.AndroidPlatform?
function ResourceManager:getCurrentAndroidPlatform() end
---@param a1 boolean
---@param a2 string
---@return AdsConfigs?
function ResourceManager:getCurrentConfigs(a1, a2) end
---@param a1 string
---@param a2 boolean
---@return VeltoEngine.AssetBundleData?[]?
function ResourceManager:GetAssetbundle(a1, a2) end
---@param a1 string
---@return VeltoEngine.AssetBundleData?
function ResourceManager:GetAssetBundleData(a1) end
---@param a1 string
function ResourceManager:LoadAllAssetsInAssetBundle(a1) end
---@param a1 string
---@param a2 boolean
function ResourceManager:UnloadAllAssetsInAssetBundle(a1, a2) end
function ResourceManager:RemoveAllUnusedAssetbundles() end
function ResourceManager:RemoveAllUnusedAssets() end
function ResourceManager:MemoryCollect() end
---@param a1 string
---@return number
function ResourceManager:GetGameObjectTypeByPath(a1) end
---@param a1 string
---@param a2 table?
---@param a3 table?
---@return GameObject?
function ResourceManager:LoadGameObject(a1, a2, a3) end
---@param a1 GameObject?
---@param a2 string
---@param a3 boolean
---@param a4 table?
---@param a5 table?
---@return GameObject?
function ResourceManager:GetGameObject(a1, a2, a3, a4, a5) end
---@param a1 GameObject?
function ResourceManager.UnloadGameObject(a1) end
---@param a1 string
---@return Sprite?
function ResourceManager:LoadSprite(a1) end
---@param a1 string
---@return Texture?
function ResourceManager:LoadTextureSprite(a1) end
---@param a1 string
---@return VideoClip?
function ResourceManager:LoadVideoClip(a1) end
---@param a1 string
---@param a2 RawImage?
function ResourceManager:LoadTextureLocal(a1, a2) end
---@param a1 string
---@param a2 string
---@param a3 RawImage?
---@param a4 boolean
function ResourceManager:LoadSpriteFromNet(a1, a2, a3, a4) end
---@param a1 string
---@param a2 GameObject?
function ResourceManager:LoadUIImages(a1, a2) end
---@param a1 number
---@param a2 string
---@param a3 number
---@param a4 number
function ResourceManager:SetSystemLoadingState(a1, a2, a3, a4) end
---@param a1 number
---@param a2 string
---@param a3 number
---@param a4 number
function ResourceManager:SetSystemLoadingState2(a1, a2, a3, a4) end
---@param a1 number
---@param a2 string
---@param a3 number
---@param a4 number
function ResourceManager:SetSystemLoadingState3(a1, a2, a3, a4) end
---@return TaskHandle
function ResourceManager:LoadSystemBaseDataAysn() end
---@return TaskHandle
function ResourceManager:PreloadData() end

---@class SceneBase : TouchListener
---@field ID number
---@field SceneCameraControl Component?
---@field LoadSync boolean
---@field AllSceneDataLoaded boolean read-only
---@field ClassName string read-only
SceneBase = {}
function SceneBase.ClearCacheScene() end
---@param a1 GameObject?
function SceneBase.DontDestroyOnLoad(a1) end
function SceneBase:DontDestroyOnLoad() end
function SceneBase:Init() end
---@return Camera?
function SceneBase:GetCamera() end
---@return SceneLuaBridge?
function SceneBase:GetSceneLuaBridge() end
function SceneBase:LoadScene() end
function SceneBase:Unload() end
function SceneBase:OnDelete() end
---@param a1 boolean
function SceneBase:SetActive(a1) end
---@return boolean
function SceneBase:IsInSelectedState() end
---@param a1 boolean
function SceneBase:SetVisible(a1) end
function SceneBase:AfterSceneLoad() end
---@param a1 number
function SceneBase:Run(a1) end
function SceneBase:FixedRun() end

---@class SceneGuideObject : GuideObject
---@field size table
---@field offset table
SceneGuideObject = {}

---@class SceneLoadOperation
---@field progress number read-only
---@field isDone boolean read-only
SceneLoadOperation = {}

---@class SceneLuaBridge : LuaBridge
---@field Scene SceneBase?
SceneLuaBridge = {}
---@param a1 string
---@param ... any
function SceneLuaBridge:Invoke(a1, ...) end

---@class ScenesManager : Component
---@field Instance ScenesManager? read-only
---@field Initialized boolean read-only
---@field SceneTexture Texture?
---@field CurrSceneID number
---@field LastSceneID number read-only
---@field NextSceneID number read-only
---@field CurrentScene SceneBase?
---@field LoadingOver boolean
---@field SpecailCameraPath string
---@field BattleSceneMapName string
ScenesManager = {}
---@return ScenesManager?
function ScenesManager.Create() end
function ScenesManager:Init() end
function ScenesManager:Terminate() end
---@return number
function ScenesManager:GetHideFlag() end
---@return boolean
function ScenesManager:DestoryOnLoad() end
---@param a1 number
---@return ScenesManager.SceneTransitionData?
function ScenesManager:GetSceneData(a1) end
---@return SceneLoadOperation?
function ScenesManager:GetLoadingProgress() end
---@param a1 number
function ScenesManager:SetNextScene(a1) end
---@param a1 number
function ScenesManager:ShowScene(a1) end
function ScenesManager:RecoverPreScene() end
function ScenesManager:ReloadScene() end
---@param a1 number
---@return SceneBase?
function ScenesManager:GetScene(a1) end
---@param a1 number
---@param a2 number
function ScenesManager:UpdateLoadingState(a1, a2) end
---@return number
function ScenesManager:GetLoadingProcess() end
function ScenesManager:RemoveUnuseScenes() end
---@return Camera?
function ScenesManager:GetSceneCamera() end
---@return Camera?
function ScenesManager:GetUICamera() end
---@param a1 table
---@param a2 table
---@param a3 number
function ScenesManager:MoveCameras(a1, a2, a3) end
---@param a1 boolean
function ScenesManager:SetBlur(a1) end
function ScenesManager:ScreenShotToToTexture() end

ScenesManager = ScenesManager or {}
---@class ScenesManager.SceneTransitionData
---@field CurrentSceneID number read-only
---@field SceneName string read-only
---@field IsAdditive boolean read-only
---@field LoadingScene number read-only
---@field LoadSync boolean read-only
---@field _SceneContentRoot SceneBase? read-only
ScenesManager.SceneTransitionData = {}

---@class SchedulerManager : Component
---@field Instance SchedulerManager? read-only
---@field Initialized boolean read-only
SchedulerManager = {}
---@return SchedulerManager?
function SchedulerManager.Create() end
function SchedulerManager:Init() end
function SchedulerManager:Terminate() end
---@return number
function SchedulerManager:GetHideFlag() end
---@return boolean
function SchedulerManager:DestoryOnLoad() end
---@param a1 number
---@param a2 boolean
---@param ... any
function SchedulerManager:addCshapTask(a1, a2, ...) end
---@param a1 number
---@param a2 boolean
---@param a3 any
---@param a4 function
function SchedulerManager:addLuaTask(a1, a2, a3, a4) end
---@param ... any
---@return boolean
function SchedulerManager:removeCshapTask(...) end
---@param a1 any
---@param a2 function
---@return boolean
function SchedulerManager:removeLuaTask(a1, a2) end

---@class ScrollRect : Component
---@field horizontal boolean
---@field vertical boolean
---@field inertia boolean
---@field verticalNormalizedPosition number
---@field horizontalNormalizedPosition number
---@field verticalScrollbar Scrollbar?
---@field horizontalScrollbar Scrollbar?
ScrollRect = {}
function ScrollRect:StopMovement() end

---@class Scrollbar : Component
---@field value number
---@field size number
---@field onValueChanged UIEventFloat? read-only
Scrollbar = {}

---@class SdkManager : Component
---@field Instance SdkManager? read-only
---@field Initialized boolean read-only
---@field TalkDataManger string read-only
---@field currentTime number
SdkManager = {}
---@return SdkManager?
function SdkManager.Create() end
function SdkManager:Init() end
function SdkManager:Terminate() end
---@return number
function SdkManager:GetHideFlag() end
---@return boolean
function SdkManager:DestoryOnLoad() end
function SdkManager:OnInit() end
function SdkManager:OnTerminate() end
function SdkManager:OnAppQuit() end
---@return string
function SdkManager:getPlatform() end
---@return boolean
function SdkManager:hasAds() end
function SdkManager:initAds() end
---@param a1 any
---@param a2 function
function SdkManager:startLogin(a1, a2) end
---@param a1 string
function SdkManager:loginCallBack(a1) end
---@param a1 string
---@param a2 string
---@param a3 string
---@param a4 string
---@param a5 string
---@param a6 string
---@param a7 string
---@param a8 any
---@param a9 function
function SdkManager:startPay(a1, a2, a3, a4, a5, a6, a7, a8, a9) end
---@param a1 string?
function SdkManager:payCallBack(a1) end
---@param a1 any
---@param a2 function
function SdkManager:restorePay(a1, a2) end
---@param a1 string
function SdkManager:restorePayCallback(a1) end
---@param a1 string
---@param a2 any
---@param a3 function
function SdkManager:playGoogleVideoAd(a1, a2, a3) end
---@param a1 string?
function SdkManager:playVideoCallback(a1) end
function SdkManager:showBannerAd() end
function SdkManager:closeBannerAd() end
function SdkManager:playGoogleInsertAd() end
function SdkManager:appPraise() end
function SdkManager:ExitGame() end
---@param a1 string
function SdkManager:ClipData(a1) end
---@param a1 string
---@param a2 number
function SdkManager:TGLogin(a1, a2) end
---@param a1 string
---@param a2 string
---@param a3 string
function SdkManager:TGOnChargeRequest(a1, a2, a3) end
---@param a1 string
function SdkManager:TGOnChargeSuccess(a1) end
---@param a1 string
---@param a2 string
function SdkManager:TGOnReward(a1, a2) end
---@param a1 string
---@param a2 string
---@param a3 string
function SdkManager:TGOnPurchase(a1, a2, a3) end
---@param a1 string
---@param a2 string
function SdkManager:TGOnUse(a1, a2) end
---@param a1 string
---@param a2 string
---@param a3 string
function SdkManager:TGOnEvent(a1, a2, a3) end
---@param a1 number
---@param a2 string
---@param a3 number
---@param a4 number
---@param a5 number
---@param a6 number
---@param a7 number
---@return SdkManager.UserInfo
function SdkManager:initUserInfo(a1, a2, a3, a4, a5, a6, a7) end
---@param a1 string
function SdkManager:doAction(a1) end

SdkManager = SdkManager or {}
---@class SdkManager.UserInfo
---@field uid number
---@field userName string
---@field coin number
---@field level number
---@field vip number
---@field exp number
---@field strength number
SdkManager.UserInfo = {}

---@class Slider : Component
---@field value number
Slider = {}

---@class SoundManager : Component
---@field Instance SoundManager? read-only
---@field Initialized boolean read-only
---@field CurrentMusicPath string
---@field CurrentEffectID number
---@field Workable boolean
---@field LastUpdateTime number
---@field audio_exp AudioSource?
---@field EffectPoolCap number
---@field MusicObject AudioSource? read-only
SoundManager = {}
---@return SoundManager?
function SoundManager.Create() end
function SoundManager:Init() end
function SoundManager:Terminate() end
---@return number
function SoundManager:GetHideFlag() end
---@return boolean
function SoundManager:DestoryOnLoad() end
function SoundManager:OnInit() end
function SoundManager:OnTerminate() end
function SoundManager:OnAppQuit() end
---@param a1 string
---@return number
---@overload fun(self: SoundManager, a1: number, a2: number, a3: boolean): number
---@overload fun(self: SoundManager, a1: number, a2: number, a3: boolean, a4: table): number
---@overload fun(self: SoundManager, a1: string, a2: number, a3: boolean, a4: table): number
function SoundManager:PlayEffect(a1) end
---@param a1 number
function SoundManager:StopEffect(a1) end
---@param a1 number
---@return number
function SoundManager:getEffectLength(a1) end
function SoundManager:PauseAllEffects() end
function SoundManager:ResumeAllEffects() end
---@param a1 boolean
function SoundManager:EnableSound(a1) end
function SoundManager:GC() end
function SoundManager:RemoveAllEffect() end
---@param a1 number
---@param a2 number
---@param a3 boolean
---@overload fun(self: SoundManager, a1: string, a2: number, a3: boolean)
function SoundManager:PlayMusic(a1, a2, a3) end
function SoundManager:StopMusic() end
function SoundManager:StopBackground() end
function SoundManager:PauseMusic() end
function SoundManager:ResumeMusic() end
---@param a1 boolean
function SoundManager:EnableMusic(a1) end
---@param a1 number
function SoundManager:SetMusicVolume(a1) end
---@param a1 AudioClip?
function SoundManager:PlayDownSound(a1) end
function SoundManager:StopDownSound() end
---@return boolean
function SoundManager:GetDownSoundIsPlaying() end
---@return number
function SoundManager:getSoundLength() end
---@param a1 string
---@return TaskHandle
function SoundManager:startPayTelSound(a1) end

---@class Sprite
---@field name string
---@field texture Texture?
Sprite = {}

---@class SuperText : Text
---@field text string
---@field OrignText string read-only
---@field onHrefClick UIEventString?
SuperText = {}
function SuperText:SetVerticesDirty() end
---@param a1 PointerEventData?
function SuperText:OnPointerDown(a1) end
---@param a1 PointerEventData?
function SuperText:OnPointerUp(a1) end

---@class Switch : Component
---@field onSwitch any
---@field checkImage Image?
---@field uncheckImage Image?
---@field switchImage Image?
---@field aniTime number
---@field switchOffset number
---@field interactable boolean
---@field enableAni boolean
---@field IsOn boolean
---@field IsOn_NoAni boolean
Switch = {}

---@class SystemSettings
---@field Instance SystemSettings? read-only
---@field Initialized boolean read-only
SystemSettings = {}
---@return SystemSettings?
function SystemSettings.Create() end
function SystemSettings:Init() end
function SystemSettings:Terminate() end
---@return number
function SystemSettings:GetHideFlag() end
---@return boolean
function SystemSettings:DestoryOnLoad() end
function SystemSettings:OnInit() end
function SystemSettings:OnTerminate() end
function SystemSettings:Load() end
---@param a1 string
---@param a2 any?
---@return any
function SystemSettings:Get(a1, a2) end
---@param a1 string
---@param a2 any
function SystemSettings:Set(a1, a2) end
---@param a1 string
---@param a2 any
function SystemSettings:RegisterSetting(a1, a2) end
---@return boolean
function SystemSettings:Flush() end

---@class Tab : Component
---@field isOn boolean
---@field group TabGroup?
---@field interactable boolean
---@field onClickCallBack UIEvent? read-only
---@field onClick UIEvent? read-only
Tab = {}
function Tab:OnSelected() end
function Tab:OnUnSelected() end
---@param a1 PointerEventData?
function Tab:OnPointerClick(a1) end
function Tab:OnSubmit() end

---@class TabGroup : Component
TabGroup = {}
---@param a1 Tab?
function TabGroup:NotifyTabOn(a1) end
---@param a1 Tab?
function TabGroup:SelectTab(a1) end
---@param a1 Tab?
function TabGroup:UnSelectTab(a1) end
---@param a1 Tab?
function TabGroup:RegisterTab(a1) end
---@param a1 Tab?
function TabGroup:UnregisterTab(a1) end
---@return boolean
function TabGroup:AnyTabsOn() end
function TabGroup:Clear() end

---@class TaskHandle
---@field Running boolean read-only
TaskHandle = {}

---@class Text : Graphic
---@field text string
Text = {}

---@class TextMask : Graphic
---@field onSpeedEnd any
---@field speed number
---@field pause boolean
---@field ReqInit boolean
---@field speaking boolean
---@field text string
TextMask = {}
---@param a1 string
function TextMask:speak(a1) end
function TextMask:initMask() end

---@class Texture
---@field width number read-only
---@field height number read-only
Texture = {}

---@class TickTimer : Component
---@field EndTime number
---@field UpNeedTime number
---@field TickTime number
---@field m_progress ProgressBar?
---@field m_timer Text?
---@field onTimeCallBack TimeCallBack?
TickTimer = {}

---@class Time
---@field time number read-only
---@field deltaTime number read-only
---@field fixedTime number read-only
---@field unscaledTime number read-only
---@field realtimeSinceStartup number read-only
---@field frameCount number read-only
---@field timeScale number
Time = {}

---@class TimeCallBack
TimeCallBack = {}
---@param a1 function
function TimeCallBack:AddListener(a1) end
function TimeCallBack:RemoveAllListeners() end
function TimeCallBack:Invoke() end

---@class Toggle : Component
---@field isOn boolean
---@field interactable boolean
---@field onValueChanged UIEventBool? read-only
Toggle = {}
---@param a1 boolean
function Toggle:SetIsOnWithoutNotify(a1) end

---@class TouchDispatcher : Component
---@field Instance TouchDispatcher? read-only
---@field Initialized boolean read-only
---@field LastTouchEventTime number
TouchDispatcher = {}
---@return TouchDispatcher?
function TouchDispatcher.Create() end
function TouchDispatcher:Init() end
function TouchDispatcher:Terminate() end
---@return number
function TouchDispatcher:GetHideFlag() end
---@return boolean
function TouchDispatcher:DestoryOnLoad() end
---@param a1 TouchListener?
---@param a2 number
function TouchDispatcher:AddTouchListener(a1, a2) end
---@param a1 TouchListener?
function TouchDispatcher:RemoveTouchListener(a1) end

---@class TouchListener : Component
TouchListener = {}
---@param a1 Gesture
---@return boolean
function TouchListener:On_TouchStart(a1) end
---@param a1 Gesture
---@return boolean
function TouchListener:On_TouchDown(a1) end
---@param a1 Gesture
---@return boolean
function TouchListener:On_TouchUp(a1) end
---@param a1 Gesture
---@return boolean
function TouchListener:On_SimpleTap(a1) end
---@param a1 Gesture
---@return boolean
function TouchListener:On_LongTapStart(a1) end
---@param a1 Gesture
---@return boolean
function TouchListener:On_LongTapEnd(a1) end
---@param a1 Gesture
---@return boolean
function TouchListener:On_SwipeStart(a1) end
---@param a1 Gesture
---@return boolean
function TouchListener:On_Swipe(a1) end
---@param a1 Gesture
---@return boolean
function TouchListener:On_SwipeEnd(a1) end
---@param a1 Gesture
---@return boolean
function TouchListener:On_Twist(a1) end
---@param a1 Gesture
---@return boolean
function TouchListener:On_Pinch(a1) end
---@param a1 Gesture
---@return boolean
function TouchListener:On_PinchEnd(a1) end

---@class Transform : Component
---@field parent Transform? read-only
---@field childCount number read-only
---@field position table
---@field localPosition table
---@field localScale table
---@field rotation table
---@field localRotation table
---@field eulerAngles table
---@field localEulerAngles table
---@field lossyScale table read-only
Transform = {}
---@param a1 number
---@return Transform?
function Transform:GetChild(a1) end
---@param a1 string
---@return Transform?
function Transform:Find(a1) end
---@param a1 Transform?
---@param a2 boolean?
function Transform:SetParent(a1, a2) end
---@param a1 table
---@return table
function Transform:TransformPoint(a1) end
---@param a1 table
---@return table
function Transform:InverseTransformPoint(a1) end
---@return number
function Transform:GetSiblingIndex() end
---@param a1 number
function Transform:SetSiblingIndex(a1) end
function Transform:SetAsLastSibling() end
function Transform:SetAsFirstSibling() end

---@class TweenHandle
---@field Duration number read-only
---@field Elapsed number read-only
TweenHandle = {}
---@param a1 boolean?
function TweenHandle:Kill(a1) end
function TweenHandle:Pause() end
function TweenHandle:Play() end
function TweenHandle:Restart() end
---@return boolean
function TweenHandle:IsPlaying() end
---@return boolean
function TweenHandle:IsActive() end
---@param a1 function
---@return TweenHandle
function TweenHandle:OnComplete(a1) end
---@param a1 number
---@return TweenHandle
function TweenHandle:SetEase(a1) end
---@param a1 number
---@return TweenHandle
function TweenHandle:SetLoops(a1) end
---@param a1 boolean
---@return TweenHandle
function TweenHandle:SetUpdate(a1) end

---@class UIColor : Component
---@field EffectType number
UIColor = {}

---@class UIEffect : Component
---@field mDelta number
---@field mIndex number
---@field mFPS number
---@field mLoop boolean
---@field mDelayTime number
---@field mSprites Sprite?[]
---@field mImage Image? read-only
---@field mComplete UIEvent? read-only
---@field framesPerSecond number
UIEffect = {}
function UIEffect:Reset() end

---@class UIEvent
---@field listenerCount number read-only
UIEvent = {}
---@param a1 function
---@return number
function UIEvent:AddListener(a1) end
---@param ... any
---@return number
function UIEvent:RemoveListener(...) end
function UIEvent:RemoveAllListeners() end
function UIEvent:Invoke() end

---@class UIEventBool
---@field listenerCount number read-only
UIEventBool = {}
---@param a1 function
---@return number
function UIEventBool:AddListener(a1) end
---@param ... any
---@return number
function UIEventBool:RemoveListener(...) end
function UIEventBool:RemoveAllListeners() end
---@param a1 boolean
function UIEventBool:Invoke(a1) end

---@class UIEventFloat
---@field listenerCount number read-only
UIEventFloat = {}
---@param a1 function
---@return number
function UIEventFloat:AddListener(a1) end
---@param ... any
---@return number
function UIEventFloat:RemoveListener(...) end
function UIEventFloat:RemoveAllListeners() end
---@param a1 number
function UIEventFloat:Invoke(a1) end

---@class UIEventInt
---@field listenerCount number read-only
UIEventInt = {}
---@param a1 function
---@return number
function UIEventInt:AddListener(a1) end
---@param ... any
---@return number
function UIEventInt:RemoveListener(...) end
function UIEventInt:RemoveAllListeners() end
---@param a1 number
function UIEventInt:Invoke(a1) end

---@class UIEventListener : Component
---@field onClick any
---@field onDown any
---@field onEnter any
---@field onExit any
---@field onUp any
---@field onSelect any
---@field onUpdateSelect any
---@field onBeginDrag any
---@field onDrag any
---@field onEndDrag any
UIEventListener = {}
---@param a1 GameObject?
---@return UIEventListener?
function UIEventListener.Get(a1) end

---@class UIEventString
---@field listenerCount number read-only
UIEventString = {}
---@param a1 function
---@return number
function UIEventString:AddListener(a1) end
---@param ... any
---@return number
function UIEventString:RemoveListener(...) end
function UIEventString:RemoveAllListeners() end
---@param a1 string
function UIEventString:Invoke(a1) end

---@class UIGuideObject : GuideObject
UIGuideObject = {}

---@class UILuaBridge : LuaBridge
---@field changleLister any
UILuaBridge = {}
---@param a1 GameObject?
---@return UILuaBridge?
function UILuaBridge.Attach(a1) end
---@param a1 string
---@return Component?
function UILuaBridge:GetMainComponent(a1) end
---@param a1 string
---@param ... any
function UILuaBridge:Invoke(a1, ...) end
function UILuaBridge:close() end
---@param a1 Button?
---@param a2 string?
---@param a3 string?
---@param a4 string?
function UILuaBridge:SetBtnSpriteState(a1, a2, a3, a4) end
---@param a1 GameObject?
---@param a2 Transform?
---@return table
---@overload fun(self: UILuaBridge, a1: Transform?, a2: table): table
---@overload fun(self: UILuaBridge, a1: table, a2: Transform?): table
function UILuaBridge:GetLocalPositionInRectangle(a1, a2) end
---@param a1 Transform?
---@return table
function UILuaBridge:GetWorldPosition(a1) end
---@param a1 table
---@return table
function UILuaBridge:GetLocalPositionInRectangleByWorldPosition(a1) end
---@param a1 table
---@param a2 number
---@param a3 table
---@return table
function UILuaBridge:GetCrossInfoByWorldPosition(a1, a2, a3) end
---@param a1 Animation?
---@param a2 boolean?
---@return number
---@overload fun(self: UILuaBridge, a1: string, a2: boolean?): number
function UILuaBridge:PlayAnimation(a1, a2) end
---@param a1 Component?[]
---@param a2 boolean?
---@return number
function UILuaBridge:PlayAnimations(a1, a2) end
---@param a1 string
---@param a2 number
function UILuaBridge:SampleAnimation(a1, a2) end
---@param a1 Slider?
---@param a2 any
function UILuaBridge:OnValueChangle(a1, a2) end

---@class UIManager : Component
---@field Instance UIManager? read-only
---@field Initialized boolean read-only
---@field UILayoutImages table<string, table<string, ImageNode>> read-only
UIManager = {}
---@return UIManager?
function UIManager.Create() end
function UIManager:Init() end
function UIManager:Terminate() end
---@return number
function UIManager:GetHideFlag() end
---@return boolean
function UIManager:DestoryOnLoad() end
function UIManager:OnInit() end
function UIManager:OnTerminate() end
function UIManager:OnAppQuit() end
function UIManager:Load() end
---@param a1 string
---@return table<string, ImageNode>?
function UIManager:GetUIConfig(a1) end

---@class UIPageView : Component
---@field OnPageChanged any
---@field CreateItemCall any
---@field smooting number
UIPageView = {}
---@param a1 GameObject?
---@param a2 number
function UIPageView:InitPage(a1, a2) end
function UIPageView:LayoutNorPage() end
---@param a1 GameObject?
---@param a2 number
---@param a3 number
function UIPageView:LayoutGrid(a1, a2, a3) end
---@param a1 number
function UIPageView:PageTo(a1) end
---@return number
function UIPageView:GetCurrentPageIndex() end
---@param a1 number
---@return GameObject?
function UIPageView:GetGridParentByPos(a1) end
---@param a1 PointerEventData?
function UIPageView:OnBeginDrag(a1) end
---@param a1 PointerEventData?
function UIPageView:OnEndDrag(a1) end

---@class UIPageViewMark : Component
---@field toggleGroup userdata?
---@field togglePrefab Toggle?
---@field pageView UIPageView?
---@field count number
UIPageViewMark = {}

---@class UIScrollRectControl : Component
---@field mBar Scrollbar?
---@field OnDragEndCallBack UIEvent?
UIScrollRectControl = {}
---@param a1 PointerEventData?
function UIScrollRectControl:OnEndDrag(a1) end

---@class UIVLayout : Component
---@field IsUpdateLayout boolean
---@field TopMargin number
---@field BottomMargin number
---@field LeftMargin number
---@field RightMargin number
---@field Spacing number
UIVLayout = {}
function UIVLayout:UpdateLayout() end
---@param a1 number
function UIVLayout:DestoryItem(a1) end

VeltoEngine = VeltoEngine or {}
---@class VeltoEngine.AndroidPlatform
---@field Name string
---@field AppID string
---@field adsInfo string
VeltoEngine.AndroidPlatform = {}
---@return VeltoEngine.AndroidPlatform?
---@overload fun(a1: string, a2: string, a3: string): VeltoEngine.AndroidPlatform?
function VeltoEngine.AndroidPlatform.New() end

---@class VeltoEngine.AppConst
---@field AppName string read-only
---@field DebugMode boolean read-only
---@field luaDir string read-only
---@field luaDir2 string read-only
---@field CurrentVersion number
---@field FrameworkRoot string read-only
VeltoEngine.AppConst = {}

---@class VeltoEngine.AssetBundleData
---@field IsBaseDependicy boolean
---@field _path string read-only
VeltoEngine.AssetBundleData = {}
---@param a1 GameObject?
function VeltoEngine.AssetBundleData:AddRelatedGameObjects(a1) end
---@return boolean
function VeltoEngine.AssetBundleData:CanBeUnload() end
function VeltoEngine.AssetBundleData:LoadAll() end
---@param a1 boolean
function VeltoEngine.AssetBundleData:Unload(a1) end

---@class VeltoEngine.CameraControl : TouchListener
---@field Distance number
---@field IsTwist boolean
---@field EnableControl boolean
---@field EnableMove boolean
---@field EnableZoom boolean
---@field EnableRotate boolean
---@field RotateAroundZero boolean
---@field zoomSpeed number
---@field minDistance number
---@field maxDistance number
---@field minDisLimit number
---@field maxDisLimit number
---@field x number
---@field y number
---@field minPosX number
---@field maxPosX number
---@field minPosZ number
---@field maxPosZ number
---@field midMinX number
---@field midMaxX number
---@field midMinZ number
---@field midMaxZ number
---@field CurrentAngle number
---@field MinR number
---@field MaxR number
---@field LookAtPoint table
---@field targetPos table
---@field FocusTime number
VeltoEngine.CameraControl = {}
---@param a1 number
function VeltoEngine.CameraControl:SetOutLineShader(a1) end
---@param a1 boolean
function VeltoEngine.CameraControl:SetBlur(a1) end
function VeltoEngine.CameraControl:ResetRotate() end
function VeltoEngine.CameraControl:normalized() end
---@param a1 string
---@param a2 string
---@return Animation?
function VeltoEngine.CameraControl:AddAnimation(a1, a2) end
---@param a1 string
---@param a2 string?
function VeltoEngine.CameraControl:PlayAnimation(a1, a2) end
function VeltoEngine.CameraControl:StopAnimation() end
---@param a1 number
---@return table
function VeltoEngine.CameraControl:GetCameraAroundPosition(a1) end
---@param a1 number
function VeltoEngine.CameraControl:RotateAround(a1) end
---@param a1 table
---@param a2 number
function VeltoEngine.CameraControl:MoveTo(a1, a2) end

---@class VeltoEngine.ConstTable
---@field PackName string
---@field IsCheckUpdate boolean read-only
---@field CurrentVersion number read-only
---@field isObb boolean read-only
---@field CodeVersion number read-only
---@field pwd string
---@field showVersion number
---@field serverUrls string read-only
---@field DebugMode boolean read-only
---@field ConfigFile string read-only
---@field ServerListURL string read-only
---@field VersionFile string read-only
---@field LuaFolder string read-only
---@field UIAtlasFolder string read-only
---@field DataTableFolder string read-only
---@field DataFolder string read-only
---@field AssetBundleNamePrefix string read-only
---@field PackExtension string read-only
---@field AssetBundleDependency string read-only
---@field MapNameType string read-only
---@field AssetExtension string read-only
---@field UILayoutFolder string read-only
---@field AndroidAPKName string read-only
---@field InitializeDownloadTimeOut number read-only
---@field SceneMapsPath string read-only
---@field SceneLightmapPath string read-only
---@field VideoFileName string read-only
---@field MiniGameFolder string read-only
---@field TempUserGameContentFile string read-only
---@field FightData string read-only
---@field DefaultUserContentFile string read-only
---@field TempFactoryContentFile string read-only
---@field GridSize number read-only
---@field SmallGridSize number read-only
---@field iInvaildSkillId number read-only
---@field iReSerchPathMax number read-only
---@field iGlobalCD number read-only
---@field longTouchSpawnTime number read-only
---@field ZeroQuaternion table read-only
---@field FocusCamera_Vector table read-only
---@field FocusCameraTime number read-only
---@field LocalConfigName string read-only
---@field LocalSystemSettingsName string read-only
---@field ConnectTimeOut number read-only
---@field ShipBlastTime number read-only
---@field HeavyBomberBulletSpeedFloat number read-only
---@field RailCannonDurationTime number read-only
---@field GameObjectDestoryTimeWhenNotUse number read-only
---@field ObjectPoolCheckDestoryTime number read-only
---@field FireBulletRadio number read-only
---@field AirBulletRadio number read-only
---@field AirBulletStoragePowerTime number read-only
---@field MaxReConnectCount number read-only
---@field ReConnectInterval number read-only
---@field camera_focus_vector table read-only
---@field camera_focus_time number read-only
---@field WorldMapPortParticleScale number read-only
---@field DefaultUserName string
---@field AppPackageName string
---@field TrustKey string read-only
---@field BasePathURL string read-only
---@field WriteablePath string read-only
VeltoEngine.ConstTable = {}
---@return number
function VeltoEngine.ConstTable.CurrentAppType() end
---@param a1 number
---@return string
function VeltoEngine.ConstTable.GetPlatformName(a1) end
---@return string
function VeltoEngine.ConstTable.CurrentPlatform() end
---@return string
function VeltoEngine.ConstTable.VersionFilePath() end
---@return string
function VeltoEngine.ConstTable.PortalURL() end
function VeltoEngine.ConstTable.LoadConstTable() end

---@class VeltoEngine.DebugInfo : Component
---@field Instance VeltoEngine.DebugInfo? read-only
---@field Initialized boolean read-only
VeltoEngine.DebugInfo = {}
---@return VeltoEngine.DebugInfo?
function VeltoEngine.DebugInfo.Create() end
function VeltoEngine.DebugInfo:Init() end
function VeltoEngine.DebugInfo:Terminate() end
---@return number
function VeltoEngine.DebugInfo:GetHideFlag() end
---@return boolean
function VeltoEngine.DebugInfo:DestoryOnLoad() end
function VeltoEngine.DebugInfo:OnInit() end
function VeltoEngine.DebugInfo:OnTerminate() end
function VeltoEngine.DebugInfo:OnAppQuit() end

---@class VeltoEngine.Messenger
VeltoEngine.Messenger = {}
---@param a1 string
---@param a2 function
function VeltoEngine.Messenger.AddListener(a1, a2) end
---@param a1 string
---@param a2 function
function VeltoEngine.Messenger.RemoveListener(a1, a2) end
---@param a1 string
---@param ... any
function VeltoEngine.Messenger.Broadcast(a1, ...) end
---@param a1 string
function VeltoEngine.Messenger.MarkAsPermanent(a1) end
function VeltoEngine.Messenger.Cleanup() end
function VeltoEngine.Messenger.PrintEventTable() end

---@class VeltoEngine.StringParser
VeltoEngine.StringParser = {}
---@param a1 string
---@return number
function VeltoEngine.StringParser.WordCount(a1) end
---@param a1 string
---@param a2 number
---@return string
function VeltoEngine.StringParser.LimitWordCount(a1, a2) end
---@param a1 any
---@return string
function VeltoEngine.StringParser.ToString(a1) end
---@param a1 string
---@param a2 number
---@return any
---@overload fun(a1: string, a2: string): any
function VeltoEngine.StringParser.ParseObject(a1, a2) end
---@param a1 string
---@return table
function VeltoEngine.StringParser.ParseColor(a1) end
---@param a1 string
---@return table
function VeltoEngine.StringParser.ParseByteColor(a1) end
---@param a1 string
---@return table
function VeltoEngine.StringParser.ParseVector2(a1) end
---@param a1 string
---@return table
function VeltoEngine.StringParser.ParseVector3(a1) end
---@param a1 string
---@return table
function VeltoEngine.StringParser.ParseVector4(a1) end
---@param a1 string
---@return table
function VeltoEngine.StringParser.ParseQuaternion(a1) end
---@param a1 string
---@return table
function VeltoEngine.StringParser.ParseRect(a1) end
---@param a1 string
---@param a2 string
---@return number[]
function VeltoEngine.StringParser.ParseIntArray(a1, a2) end
---@param a1 string
---@return number[]
function VeltoEngine.StringParser.ParseIntMatrix(a1) end

---@class VideoClip
VideoClip = {}

---@class VideoManager : Component
---@field Instance VideoManager? read-only
---@field Initialized boolean read-only
---@field avMediaPlayer MediaPlayer?
---@field m_srcVideo MediaPlayer?
---@field vPlayer MediaPlayer?
---@field luaBridge UILuaBridge?
---@field OnSecondPlayMeth string
---@field state number
---@field realVideoPath string
---@field needClear boolean
VideoManager = {}
---@return VideoManager?
function VideoManager.Create() end
function VideoManager:Init() end
function VideoManager:Terminate() end
---@return number
function VideoManager:GetHideFlag() end
---@return boolean
function VideoManager:DestoryOnLoad() end
function VideoManager:OnInit() end
function VideoManager:OnTerminate() end
function VideoManager:OnAppQuit() end
---@return boolean
function VideoManager.canPlaybackAv() end
---@param a1 string
---@return TaskHandle
function VideoManager:initEvent(a1) end
function VideoManager:PlayVideo() end
function VideoManager:PauseVideo() end
function VideoManager:StopVideo() end
---@param a1 number
function VideoManager:SeekTo(a1) end
---@return number
function VideoManager:GetSeekPosition() end
---@return number
function VideoManager:GetCurrentState() end
function VideoManager:CloseVideo() end
function VideoManager:UnLoad() end
function VideoManager:OnSecondPlay() end
---@param a1 MediaPlayer?
---@param a2 number
---@param a3 number?
function VideoManager:OnMediaPlayerEvent(a1, a2, a3) end

---@enum Ease
Ease = {
    Linear = 1,
    InQuad = 5,
    OutQuad = 6,
    InOutQuad = 7,
    OutCubic = 9,
    OutQuart = 12,
    InElastic = 14,
    OutElastic = 15,
    OutBack = 18,
    OutBounce = 20,
}

---@enum GameObjectType
GameObjectType = {
    GOT_NULL = 0,
    GOT_UI = 1,
    GOT_Normal = 2,
    GOT_Effect = 3,
    GOT_SpriteList = 4,
}

---@enum GuideObjectType
GuideObjectType = {
    UnkwonGuideObject = 0,
    UIGuideObject = 1,
    SceneGuideObject = 2,
    AttackGuideOBject = 3,
    ServerGuideObject = 4,
    WaitUIGuideObject = 5,
}

---@enum GuideTriggerType
GuideTriggerType = {
    Click = 1,
    Drag = 2,
    Disable = 3,
    Special = 4,
}

---@enum GuideType
GuideType = {
    UI = 0,
    Target = 1,
}

---@enum LoadingState
LoadingState = {
    UnzipResources = 0,
    DownloadingConfig = 1,
    DownloadingVersionData = 2,
    CompareVersion = 3,
    DownloadingFile = 4,
    InitializingResource = 5,
    InitializingOK = 6,
}

---@enum Movement
Movement = {
    Horizontal = 0,
    Vertical = 1,
}

---@enum RotateMode
RotateMode = {
    Fast = 0,
    FastBeyond360 = 1,
    WorldAxisAdd = 2,
    LocalAxisAdd = 3,
}

---@enum SceneID
SceneID = {
    NULL = 0,
    Initialize = 1,
    Main = 2,
}

---@enum VeltoEngine.AppType
VeltoEngine.AppType = {
    AT_EDITOR = 0,
    AT_INNERTEST = 1,
    AT_OUTTEST = 2,
    AT_ANDROID_FORMAL = 3,
    AT_IOS_FORMAL = 4,
    AT_IOS_YIJIE = 5,
}

---@enum VeltoEngine.ValueType
VeltoEngine.ValueType = {
    None = 0,
    Bool = 1,
    Int32 = 2,
    UInt32 = 3,
    Int64 = 4,
    Float = 5,
    Double = 6,
    String = 7,
    Vector2 = 8,
    Vector3 = 9,
    Vector4 = 10,
    Quaternion = 11,
    Color = 12,
    Rect = 13,
    Enum = 14,
}

---@class WrapMode
---@field Default number
---@field Once number
---@field Loop number
---@field PingPong number
---@field ClampForever number
WrapMode = {}

---@type GameManager
g_GameManager = nil
---@type ResourceManager
g_ResourcesManager = nil
---@type SystemSettings
g_SystemSettings = nil
---@type SoundManager
g_SoundManager = nil
---@type ScenesManager
g_SceneManager = nil
---@type NetWorkManager
g_NetWorkManager = nil
---@type NoticeManager
g_NoticeManager = nil
---@type VideoManager
g_VideoManager = nil
---@type SchedulerManager
g_SchedulerManager = nil
---@type GlideManager
g_GlideManager = nil
---@type DownManager
g_DownManager = nil
---@type SdkManager
g_SdkManager = nil
