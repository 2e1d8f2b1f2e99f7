/*
 * Drives a scene controller through loading, activation and unloading, and tells Lua about each
 * step. LoadScene is the main path: it announces the load, loads content the first time, then
 * activates the scene, which registers its touch listeners and enables its camera. Lua runs inside
 * several of these steps and may destroy the controller, so IsDestroyed is checked before going
 * on. Objects that outlive an engine scene load are tracked in a static cache shared by all
 * scenes.
 */
#include "host/scenes/SceneBase.h"

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "host/base/TypeName.h"
#include "host/input/TouchDispatcher.h"
#include "host/base/DebugInfo.h"
#include "host/scenes/SceneLuaBridge.h"
#include "host/script/ScriptFunction.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

namespace {

const ScriptFunction kBeforeSceneLoad{"beforeSceneLoad", "scene class name", "a scene is about to load its content"};
const ScriptFunction kAfterSceneLoad{"afterSceneLoad", "scene class name",
                                     "a scene has loaded its content (not again for a reused controller)"};
const ScriptFunction kOnSceneActive{"onSceneActive", "scene class name", "a scene became active"};

}  // namespace

SceneLuaBridge* SceneBase::GetSceneLuaBridge() const { return _luaBridge.get(); }

// typeid on a polymorphic object gives its dynamic type, so a derived controller reports its own
// class even when called from base code.
std::string SceneBase::ClassName() const { return VeltoEngine::FullTypeName(typeid(*this)); }

void SceneBase::LoadScene() {
    BeforeSceneLoad();
    if (IsDestroyed()) return;  // Lua may have switched away meanwhile
    if (!_SceneLoaded) {
        // When OnLoadScene returns false, AfterSceneLoad is not called here and AllSceneDataLoaded
        // stays false, yet the scene still counts as loaded and is activated.
        if (OnLoadScene()) AfterSceneLoad();
        _SceneLoaded = true;
    }
    if (!IsDestroyed()) SetActive(true);
}

void SceneBase::BeforeSceneLoad() { kBeforeSceneLoad(ClassName()); }

void SceneBase::AfterSceneLoad() {
    kAfterSceneLoad(ClassName());
    _AllSceneDataLoaded = true;
}

namespace {

// Null when there is no camera controller or when it is not a touch listener.
TouchListener* CameraListener(const SceneBase& s) { return dynamic_cast<TouchListener*>(s.SceneCameraControl.get()); }

void StopTouches(SceneBase& s) {
    if (TouchDispatcher* d = TouchDispatcher::Instance()) {
        d->RemoveTouchListener(&s);
        d->RemoveTouchListener(CameraListener(s));
    }
}

}  // namespace

void SceneBase::SetActive(bool flag) {
    if (auto* obj = gameObject()) obj->SetActive(flag);
    DebugInfo::Log(ClassName() + " SetActive " + (flag ? "True" : "False"), LogLevel::Normal);
    if (flag) {
        kOnSceneActive(ClassName());
        if (IsDestroyed()) return;  // Lua may have switched away meanwhile
        if (TouchDispatcher* d = TouchDispatcher::Instance()) {
            d->AddTouchListener(this, kTouchPriority);
            d->AddTouchListener(CameraListener(*this), kCameraControlTouchPriority);
        }
        SetVisible(true);
    } else {
        // The camera's enabled flag is left alone here; only activation sets it.
        StopTouches(*this);
    }
}

void SceneBase::SetSceneCameraControl(engine::Component* control) {
    TouchDispatcher* d = TouchDispatcher::Instance();
    const bool active = gameObject() && gameObject()->activeInHierarchy();
    // Must come before the assignment below: CameraListener reads SceneCameraControl, so
    // afterwards the old listener could no longer be reached.
    if (d && active) d->RemoveTouchListener(CameraListener(*this));
    SceneCameraControl = control ? control->RefAs<engine::Component>() : engine::Ref<engine::Component>();
    if (d && active) d->AddTouchListener(CameraListener(*this), kCameraControlTouchPriority);
}

engine::Camera* SceneBase::GetCamera() const {
    engine::Component* control = SceneCameraControl.get();
    engine::GameObject* obj = control ? control->gameObject() : nullptr;
    if (!obj) return nullptr;
    // The search starts at the children, so a camera on the controller's own object is not found.
    for (engine::GameObject* child : obj->children())
        if (auto* camera = child->GetComponentInChildren<engine::Camera>(true)) return camera;
    return nullptr;
}

void SceneBase::SetVisible(bool flag) {
    engine::Camera* camera = GetCamera();
    if (camera && camera->enabled() != flag) camera->SetEnabled(flag);
}

void SceneBase::Unload() {
    // Done here and not in OnUnload, so an override that skips the base version still loses its
    // touch listeners.
    StopTouches(*this);
    OnUnload();
}

void SceneBase::OnUnload() {
    if (SceneLuaBridge* bridge = _luaBridge.get()) bridge->Invoke("OnSceneUnload");
}

void SceneBase::DontDestroyOnLoad(engine::GameObject* obj) {
    if (!obj || obj->IsDestroyed()) return;
    obj->world()->DontDestroyOnLoad(obj);
    _sceneCache.push_back(obj->ref());
}

void SceneBase::ClearCacheScene() {
    // The list is moved out first, so an object cached while others are being destroyed goes into
    // the emptied list and does not disturb this loop.
    auto cache = std::move(_sceneCache);
    _sceneCache.clear();
    for (auto& ref : cache)
        if (engine::GameObject* obj = ref.get()) obj->world()->DestroyImmediate(obj);
}
