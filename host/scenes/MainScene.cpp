#include "host/scenes/MainScene.h"

#include "engine/core/GameObject.h"
#include "host/resources/ResourceManager.h"
#include "host/scenes/SceneLuaBridge.h"
#include "host/update/DownloadService.h"

void MainScene::OnInit() {
    auto* bridge = gameObject()->AddComponent<SceneLuaBridge>();
    bridge->SetScene(this);
    _luaBridge = bridge->RefAs<SceneLuaBridge>();
}

void MainScene::AfterSceneLoad() {
    // The start-up's controllers, pooled objects and bundles are no longer needed.
    if (auto* rm = ResourceManager::Instance()) rm->RemoveAllUnusedAssets();
    SceneBase::AfterSceneLoad();
    // The main scene is active: the content booted, so it is no longer on
    // trial and its roll-back copies go.
    if (auto* ds = DownloadService::Instance()) ds->ContentBooted();
}

void MainScene::OnUnload() { SceneBase::OnUnload(); }
