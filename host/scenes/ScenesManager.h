#pragma once
// Switches between the start-up scene and the main scene: keeps which scene
// is current, last and next, loads engine scenes synchronously or over
// frames with progress, and destroys controllers no longer used.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/core/World.h"
#include "host/base/StageAllSceneSingleton.h"
#include "host/scenes/SceneBase.h"
#include "host/scenes/SceneLoadOperation.h"

class ScenesManager : public VeltoEngine::StageAllSceneSingleton<ScenesManager> {
public:
    struct SceneTransitionData {
        SceneID CurrentSceneID = SceneID::NULL_;
        std::string SceneName;
        bool IsAdditive = false;
        SceneID LoadingScene = SceneID::NULL_;
        bool LoadSync = false;
        engine::Ref<SceneBase> _SceneContentRoot;

        SceneTransitionData(SceneID id, std::string name, bool additive, SceneID loadingScene, bool loadSync)
            : CurrentSceneID(id), SceneName(std::move(name)), IsAdditive(additive), LoadingScene(loadingScene),
              LoadSync(loadSync) {}
    };

    // Requests a switch; a request for the current scene or for an id
    // outside the table changes nothing.
    void SetNextScene(SceneID id);
    void ShowScene(SceneID id) { SetNextScene(id); }
    void RecoverPreScene();
    void ReloadScene();

    SceneTransitionData* GetSceneData(SceneID id) { return Row(id); }
    // The table row of an id, or none; needs no manager.
    static SceneTransitionData* Row(SceneID id);
    SceneBase* GetScene(SceneID id);

    SceneID CurrSceneID() const { return _CurrSceneID; }
    void SetCurrSceneID(SceneID id) { _CurrSceneID = id; }
    SceneID LastSceneID() const { return _LastSceneID; }
    SceneID NextSceneID() const { return _NextSceneID; }
    SceneID LoadedSceneID() const { return _LoadedSceneID; }
    SceneBase* CurrentScene() const { return _currentScene.get(); }
    void SetCurrentScene(SceneBase* scene) {
        _currentScene = scene ? scene->RefAs<SceneBase>() : engine::Ref<SceneBase>();
    }

    bool LoadingOver() const { return _LoadingOver; }
    void SetLoadingOver(bool over) { _LoadingOver = over; }
    void UpdateLoadingState(int32_t current, int32_t total);
    int32_t CurrentLoadingCount() const { return _CurrentLoadingCount; }
    int32_t TotalLoadingCount() const { return _TotalLoadingCount; }
    SceneLoadOperation* GetLoadingProgress() const { return _AsyncObject.get(); }
    // The same, shared: what a script holds stays valid after the switch.
    std::shared_ptr<SceneLoadOperation> LoadingOperation() const { return _AsyncObject; }
    // The percentage of the switch in progress, 0 to 100.
    int32_t GetLoadingProcess() const;

    void RemoveUnuseScenes();

    // The engine's main camera, or none.
    engine::Camera* GetSceneCamera() const;
    // The camera on or under the root object "__UICamera", or none.
    engine::Camera* GetUICamera() const;
    // On the main camera, if any: the position unless it is (0,0,0), the
    // local Euler angles unless they are (0,0,0), and always the field of view.
    void MoveCameras(const glm::vec3& position, const glm::vec3& eulerAngles, float fieldOfView);
    // Blur is the scene camera controller's; without one nothing happens.
    // With one it throws VeltoEngine::NotAvailable: the blur is not built.
    void SetBlur(bool blur);
    // Puts the screenshot component on the UI camera's object (once) and
    // sets its capture flag; nothing else follows from it.
    void ScreenShotToToTexture();
    // A free slot for scripts.
    std::shared_ptr<engine::Texture> SceneTexture;

    // Writing stores the path; reading hands it out once.
    std::string SpecailCameraPath();
    void SetSpecailCameraPath(std::string path) { _specailCameraPath = std::move(path); }
    std::string BattleSceneMapName;

    void SyncLoadScene(SceneID id);
    void AsyncLoadScene(SceneID id);

    // Makes the scene's controller ahead of its load (when it has none).
    template <class T>
    T* PreloadScene(SceneID id);

    // The engine scenes: each holds one object with the scene's root
    // component, which makes the scene's controller on its first frame.
    static void RegisterEngineScenes(engine::World& world);

    void Update() override;
    void FixedUpdate() override;

    static std::vector<SceneTransitionData>& _SceneDatas();

private:
    SceneID _LastSceneID = SceneID::NULL_;
    SceneID _NextSceneID = SceneID::NULL_;
    SceneID _LoadedSceneID = SceneID::NULL_;
    SceneID _CurrSceneID = SceneID::NULL_;
    engine::Ref<SceneBase> _currentScene;
    std::shared_ptr<SceneLoadOperation> _AsyncObject;
    int32_t _CurrentLoadingCount = 0;
    int32_t _TotalLoadingCount = 1;
    bool _LoadingOver = true;
    engine::Ref<SceneBase> _reloadScene;
    std::string _specailCameraPath;
};

template <class T>
T* ScenesManager::PreloadScene(SceneID id) {
    SceneTransitionData* row = GetSceneData(id);
    if (!row) return nullptr;
    if (SceneBase* existing = row->_SceneContentRoot.get()) return dynamic_cast<T*>(existing);
    engine::GameObject* obj = engine::CurrentWorld().CreateObject(row->SceneName);
    T* scene = obj->AddComponent<T>();
    scene->SetID(id);
    scene->LoadScene();
    row->_SceneContentRoot = scene->template RefAs<SceneBase>();
    scene->SetActive(false);
    return scene;
}
