/*
 * Switches between the engine scenes of one static table and drives the controller of the current
 * scene. SetNextScene either loads at once or stores the id in _NextSceneID; Update then starts
 * the load, polls it and finishes the switch. The current controller is told to unload before a
 * load starts, and it gets Run and FixedRun from the frame steps. UpdateLoadingState feeds both
 * the percentage and the flag that lets an asynchronous switch end. RegisterEngineScenes gives the
 * world a builder under the same names the loads use.
 */
#include "host/scenes/ScenesManager.h"

#include "host/effects/ScreenComponents.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "host/base/DebugInfo.h"
#include "host/input/CameraControl.h"
#include "host/scenes/SceneRoot.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

std::vector<ScenesManager::SceneTransitionData>& ScenesManager::_SceneDatas() {
    // Built on the first call and shared from then on, so controllers stored in a row are seen by
    // every caller. Row hands out pointers into this vector; adding rows could invalidate them.
    static std::vector<SceneTransitionData> table = {
        {SceneID::NULL_, "", false, SceneID::NULL_, false},
        {SceneID::Initialize, "Initialize", false, SceneID::NULL_, false},
        {SceneID::Main, "MainScene", false, SceneID::NULL_, false},
    };
    return table;
}

ScenesManager::SceneTransitionData* ScenesManager::Row(SceneID id) {
    for (auto& row : _SceneDatas())
        if (row.CurrentSceneID == id) return &row;
    return nullptr;
}

SceneBase* ScenesManager::GetScene(SceneID id) {
    SceneTransitionData* row = GetSceneData(id);
    return row ? row->_SceneContentRoot.get() : nullptr;
}

void ScenesManager::SetNextScene(SceneID id) {
    if (id == _CurrSceneID) return;
    SceneTransitionData* row = GetSceneData(id);
    if (!row) {
        // Nothing would ever load it; the switch state stays as it was.
        DebugInfo::Log("SetNextScene: no scene " + std::to_string(static_cast<int>(id)), LogLevel::Error);
        return;
    }
    // Recorded when the switch is requested, not when it ends: going from Main to Initialize makes
    // Main the last scene while _CurrSceneID also stays Main until Update finishes.
    _LastSceneID = _CurrSceneID;
    SceneBase* controller = row->_SceneContentRoot.get();
    // Either flag is enough. A scene without a controller yet has only its row's flag to go by.
    if (row->LoadSync || (controller && controller->LoadSync())) {
        SyncLoadScene(id);
        return;
    }
    // The load starts in the next every-frame step.
    _NextSceneID = id;
}

void ScenesManager::RecoverPreScene() {
    if (_LastSceneID != SceneID::NULL_) SetNextScene(_LastSceneID);
}

void ScenesManager::ReloadScene() {
    const SceneID current = _CurrSceneID;
    const SceneID last = _LastSceneID;
    // SetNextScene ignores a request for the current id, so the current id is first moved back to
    // the last one.
    _CurrSceneID = last;
    if (SceneTransitionData* row = GetSceneData(current)) {
        // Emptying the row hides the old controller from SetNextScene, which leaves the row's
        // LoadSync alone to choose the kind of load.
        _reloadScene = row->_SceneContentRoot;
        row->_SceneContentRoot = nullptr;
    }
    SetNextScene(current);
    _LastSceneID = last;
}

void ScenesManager::SyncLoadScene(SceneID id) {
    SceneTransitionData* row = GetSceneData(id);
    if (!row) return;
    if (SceneBase* current = _currentScene.get()) current->Unload();
    _AsyncObject.reset();
    // Set before the load so that code run inside LoadScene reads the new id, and again after it
    // so that a change made meanwhile does not stay.
    _CurrSceneID = id;
    engine::CurrentWorld().LoadScene(row->SceneName);
    _LoadedSceneID = row->CurrentSceneID;
    _CurrSceneID = id;
}

void ScenesManager::AsyncLoadScene(SceneID id) {
    SceneTransitionData* row = GetSceneData(id);
    if (!row) return;
    if (SceneBase* current = _currentScene.get()) current->Unload();
    if (row->IsAdditive)
        DebugInfo::Log("AsyncLoadScene: " + row->SceneName + " replaces the current scene (no additive loads)",
                       LogLevel::Warining);
    _AsyncObject = SceneLoadOperation::Start(*this, row->SceneName);
    _LoadedSceneID = row->CurrentSceneID;
}

void ScenesManager::Update() {
    if (_NextSceneID != SceneID::NULL_ && !_AsyncObject) AsyncLoadScene(_NextSceneID);
    if (_AsyncObject && _AsyncObject->isDone()) {
        // If Main is loading and Initialize is requested, _LoadedSceneID is Main and _NextSceneID
        // is Initialize, so a second load starts once the first is done.
        SceneTransitionData* row = GetSceneData(_NextSceneID);
        if (row && row->CurrentSceneID != _LoadedSceneID) {
            // The target changed during the load.
            AsyncLoadScene(_NextSceneID);
        } else if (_LoadingOver) {
            // Cleared before AfterSceneLoad runs, so a switch requested from there is not wiped
            // out.
            _NextSceneID = SceneID::NULL_;
            _LoadedSceneID = SceneID::NULL_;
            _AsyncObject.reset();
            if (row) _CurrSceneID = row->CurrentSceneID;
            SceneBase* current = _currentScene.get();
            if (current && !current->AllSceneDataLoaded()) current->AfterSceneLoad();
        }
    }
    if (SceneBase* current = _currentScene.get()) current->Run(static_cast<float>(engine::Time().deltaTime));
}

void ScenesManager::FixedUpdate() {
    if (SceneBase* current = _currentScene.get()) current->FixedRun();
}

void ScenesManager::UpdateLoadingState(int32_t current, int32_t total) {
    // Equal counts, 0 of 0 included, open the gate; unequal ones leave it as it was. Only
    // SetLoadingOver(false) closes it.
    if (current == total) _LoadingOver = true;
    _CurrentLoadingCount = current;
    _TotalLoadingCount = total;
}

int32_t ScenesManager::GetLoadingProcess() const {
    if (!_AsyncObject) return 100;
    // Each side gives up to 50: progress 0.5 makes 25, and 3 of 4 makes 150 / 4 = 37, together 62.
    // A total of 0 counts as no script share.
    const int64_t engineShare = static_cast<int64_t>(_AsyncObject->progress() * 50.0f);
    // In 64 bits: Lua's counts may be anything a 32-bit integer holds.
    const int64_t luaShare = _TotalLoadingCount == 0
                                 ? 0
                                 : static_cast<int64_t>(_CurrentLoadingCount) * 50 / _TotalLoadingCount;
    return static_cast<int32_t>(std::clamp<int64_t>(engineShare + luaShare, 0, 100));
}

void ScenesManager::RemoveUnuseScenes() {
    for (auto& row : _SceneDatas()) {
        SceneBase* scene = row._SceneContentRoot.get();
        // The last scene is spared along with the current one, so RecoverPreScene still finds its
        // controller.
        if (!scene || scene->ID() == _LastSceneID || scene->ID() == _CurrSceneID) continue;
        scene->OnDelete();
        if (engine::GameObject* obj = scene->gameObject()) obj->world()->DestroyImmediate(obj);
    }
}

engine::Camera* ScenesManager::GetSceneCamera() const { return engine::Camera::main(); }

engine::Camera* ScenesManager::GetUICamera() const {
    engine::GameObject* obj = engine::CurrentWorld().Find("__UICamera");
    return obj ? obj->GetComponentInChildren<engine::Camera>(true) : nullptr;
}

void ScenesManager::MoveCameras(const glm::vec3& position, const glm::vec3& eulerAngles, float fieldOfView) {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    if (position != glm::vec3(0.0f)) camera->transform()->SetPosition(position);
    if (eulerAngles != glm::vec3(0.0f)) camera->transform()->SetLocalEulerAngles(eulerAngles);
    camera->fieldOfView = fieldOfView;
}

// The camera controller (touch-driven camera rig) comes with the camera
// control; until a scene has one there is nothing to blur.
void ScenesManager::SetBlur(bool blur) {
    SceneBase* scene = _currentScene.get();
    if (auto* control = scene ? dynamic_cast<VeltoEngine::CameraControl*>(scene->SceneCameraControl.get()) : nullptr)
        control->SetBlur(blur);
}

void ScenesManager::ScreenShotToToTexture() {
    engine::Camera* ui = GetUICamera();
    if (!ui) return;
    ScreenShot* shot = ui->gameObject()->GetComponent<ScreenShot>();
    if (!shot) shot = ui->gameObject()->AddComponent<ScreenShot>();
    shot->Capture = 1;
}

std::string ScenesManager::SpecailCameraPath() {
    std::string path = std::move(_specailCameraPath);
    // A moved-from string has unspecified contents; clearing it makes the next read empty.
    _specailCameraPath.clear();
    return path;
}

void ScenesManager::RegisterEngineScenes(engine::World& world) {
    for (const auto& row : _SceneDatas()) {
        if (row.CurrentSceneID == SceneID::NULL_) continue;
        const SceneID id = row.CurrentSceneID;
        // The id is captured by value because the builder outlives this loop. It is stored on the
        // component before the first frame, when SceneRoot needs it.
        world.RegisterScene(row.SceneName, [id](engine::World& w, const std::string&) {
            w.CreateObject("SceneRoot")->AddComponent<SceneRoot>()->CurrentSceneID = id;
            return true;
        });
    }
}
