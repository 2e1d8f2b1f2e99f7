#include "host/scenes/MainScene.h"

#include "engine/core/GameObject.h"
#include "host/resources/ResourceManager.h"
#include "host/scenes/SceneLuaBridge.h"

void MainScene::OnInit() {
    auto* bridge = gameObject()->AddComponent<SceneLuaBridge>();
    bridge->SetScene(this);
    _luaBridge = bridge->RefAs<SceneLuaBridge>();
}

void MainScene::AfterSceneLoad() {
    // The start-up's controllers, pooled objects and bundles are no longer needed.
    if (auto* rm = ResourceManager::Instance()) rm->RemoveAllUnusedAssets();
    SceneBase::AfterSceneLoad();
}

void MainScene::OnUnload() { SceneBase::OnUnload(); }
