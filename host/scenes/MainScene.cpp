#include "host/scenes/MainScene.h"

#include "engine/core/GameObject.h"
#include "host/scenes/ScenesManager.h"
#include "host/scenes/SceneLuaBridge.h"

void MainScene::OnInit() {
    auto* bridge = gameObject()->AddComponent<SceneLuaBridge>();
    bridge->SetScene(this);
    _luaBridge = bridge->RefAs<SceneLuaBridge>();
}

void MainScene::AfterSceneLoad() {
    // The start-up's controllers are no longer needed (the bundle pass
    // follows once the bundle cache is here).
    if (auto* sm = ScenesManager::Instance()) sm->RemoveUnuseScenes();
    SceneBase::AfterSceneLoad();
}

void MainScene::OnUnload() { SceneBase::OnUnload(); }
