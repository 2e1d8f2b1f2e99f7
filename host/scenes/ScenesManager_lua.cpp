// Scene management as scripts see it: the scene ids, the controllers, the
// game scene's bridge and the scene manager.
#include <string>

#include "engine/render/Camera.h"
#include "host/scenes/MainScene.h"
#include "host/scenes/SceneBase.h"
#include "host/scenes/SceneLuaBridge.h"
#include "host/scenes/ScenesManager.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/script/LuaHost.h"
#include "host/script/lua/Lua.h"

// Publishes scene ids, scene controllers, the bridge and the scene manager to one Lua state.
// Scripts reach a controller through the manager, by id or as CurrentScene, and may call the same
// life-cycle methods the manager calls itself. Calls in the other direction go through the
// bridge's Invoke, which forwards to a Lua function in the host's state. Table rows and load
// operations are exposed for reading only, so switches are requested through the manager's
// methods.
void RegisterScenesManagerLua(lua_State* L) {
    // The state may already have a Camera class, which is then left alone. Otherwise this small
    // one is added, since the camera getters below hand cameras to scripts.
    if (!lua::detail::FindClass(L, typeid(engine::Camera)))
        lua::Class<engine::Camera, engine::Component>(L, "Camera").Field("fieldOfView", &engine::Camera::fieldOfView);
    // Scripts write NULL where the C++ name needs the underscore, because NULL is a macro there.
    lua::Enum<SceneID>(L, "SceneID")
        .Value("NULL", SceneID::NULL_)
        .Value("Initialize", SceneID::Initialize)
        .Value("Main", SceneID::Main);

    // DontDestroyOnLoad exists twice: the static form takes any object, the method acts on the
    // scene itself, and the lambdas pick the overload. Writing SceneCameraControl goes through its
    // setter instead of the field. AllSceneDataLoaded and ClassName have no setter.
    lua::Class<SceneBase, TouchListener>(L, "SceneBase")
        .Static("ClearCacheScene", &SceneBase::ClearCacheScene)
        .Static("DontDestroyOnLoad", [](engine::GameObject* obj) { SceneBase::DontDestroyOnLoad(obj); })
        .Method("DontDestroyOnLoad", [](SceneBase& s) { s.DontDestroyOnLoad(); })
        .Method("Init", &SceneBase::Init)
        .Method("GetCamera", &SceneBase::GetCamera)
        .Method("GetSceneLuaBridge", &SceneBase::GetSceneLuaBridge)
        .Method("LoadScene", &SceneBase::LoadScene)
        .Method("Unload", &SceneBase::Unload)
        .Method("OnDelete", &SceneBase::OnDelete)
        .Method("SetActive", &SceneBase::SetActive)
        .Method("IsInSelectedState", &SceneBase::IsInSelectedState)
        .Method("SetVisible", &SceneBase::SetVisible)
        .Method("AfterSceneLoad", &SceneBase::AfterSceneLoad)
        .Method("Run", &SceneBase::Run)
        .Method("FixedRun", &SceneBase::FixedRun)
        .Property("ID", &SceneBase::ID, &SceneBase::SetID)
        .Property("SceneCameraControl", [](SceneBase& s) { return s.SceneCameraControl.get(); },
                  [](SceneBase& s, engine::Component* control) { s.SetSceneCameraControl(control); })
        .Property("LoadSync", &SceneBase::LoadSync, &SceneBase::SetLoadSync)
        .Property("AllSceneDataLoaded", &SceneBase::AllSceneDataLoaded)
        .Property("ClassName", &SceneBase::ClassName);
    lua::Class<MainScene, SceneBase>(L, "MainScene");

    lua::Class<SceneLuaBridge, LuaBridge>(L, "SceneLuaBridge")
        .Method("Invoke",
                [](SceneLuaBridge& self, const std::string& name, lua::StackArgs values) {
                    // Without a host, or before it has a state, the call is dropped silently and
                    // not counted.
                    LuaHost* host = LuaHost::Instance();
                    if (lua::State* state = host ? host->GetState() : nullptr) {
                        // Counted before the call, so a call that fails still shows in the
                        // figures.
                        kSceneLuaBridgeCall.CountCall();
                        // The scene's class name goes first, ahead of the function name and the
                        // script's own values, so the receiving function can tell which scene is
                        // meant.
                        state->Call(kSceneLuaBridgeCall.name(), self.SceneClassName(), name, values);
                    }
                })
        .Property("Scene", &SceneLuaBridge::Scene, &SceneLuaBridge::SetScene);

    // GetLoadingProgress is bound to LoadingOperation, not to the C++ method of that name: Update
    // drops the manager's pointer when a switch ends, and the shared one keeps a script's copy
    // alive. Reading SpecailCameraPath empties it, so a script must keep the value it got.
    lua::glue::Manager<ScenesManager>(L, "ScenesManager")
        .Method("GetSceneData", &ScenesManager::GetSceneData)
        .Method("GetLoadingProgress", &ScenesManager::LoadingOperation)
        .Method("SetNextScene", &ScenesManager::SetNextScene)
        .Method("ShowScene", &ScenesManager::ShowScene)
        .Method("RecoverPreScene", &ScenesManager::RecoverPreScene)
        .Method("ReloadScene", &ScenesManager::ReloadScene)
        .Method("GetScene", &ScenesManager::GetScene)
        .Method("UpdateLoadingState", &ScenesManager::UpdateLoadingState)
        .Method("GetLoadingProcess", &ScenesManager::GetLoadingProcess)
        .Method("RemoveUnuseScenes", &ScenesManager::RemoveUnuseScenes)
        .Method("GetSceneCamera", &ScenesManager::GetSceneCamera)
        .Method("GetUICamera", &ScenesManager::GetUICamera)
        .Method("MoveCameras", &ScenesManager::MoveCameras)
        .Method("SetBlur", &ScenesManager::SetBlur)
        .Method("ScreenShotToToTexture", &ScenesManager::ScreenShotToToTexture)
        .Field("SceneTexture", &ScenesManager::SceneTexture)
        .Property("CurrSceneID", &ScenesManager::CurrSceneID, &ScenesManager::SetCurrSceneID)
        .Property("LastSceneID", &ScenesManager::LastSceneID)
        .Property("NextSceneID", &ScenesManager::NextSceneID)
        .Property("CurrentScene", &ScenesManager::CurrentScene, &ScenesManager::SetCurrentScene)
        .Property("LoadingOver", &ScenesManager::LoadingOver, &ScenesManager::SetLoadingOver)
        .Property("SpecailCameraPath", [](ScenesManager& m) { return m.SpecailCameraPath(); },
                  &ScenesManager::SetSpecailCameraPath)
        .Field("BattleSceneMapName", &ScenesManager::BattleSceneMapName);

    // A row of the scene table and the engine load in progress, read only.
    using Row = ScenesManager::SceneTransitionData;
    // These rows live in the shared static table. Ids and names are the keys for lookup and
    // loading, which is why scripts get no way to write them.
    lua::Class<Row>(L, "ScenesManager.SceneTransitionData")
        .ReadOnlyField("CurrentSceneID", &Row::CurrentSceneID)
        .ReadOnlyField("SceneName", &Row::SceneName)
        .ReadOnlyField("IsAdditive", &Row::IsAdditive)
        .ReadOnlyField("LoadingScene", &Row::LoadingScene)
        .ReadOnlyField("LoadSync", &Row::LoadSync)
        .Property("_SceneContentRoot", [](const Row& r) { return r._SceneContentRoot.get(); });
    // progress is the engine's part alone; GetLoadingProcess also mixes in the counts reported by
    // scripts.
    lua::Class<SceneLoadOperation>(L, "SceneLoadOperation")
        .Property("progress", &SceneLoadOperation::progress)
        .Property("isDone", &SceneLoadOperation::isDone);
}
