/*
 * Brings up the controller for the scene a root stands for. Start looks up the scene's row, reuses
 * the controller stored there or makes a new one, tells the scenes manager about it, loads it and
 * then deactivates the other controllers. Makers registered per scene id can replace the built-in
 * controller classes.
 */
#include "host/scenes/SceneRoot.h"

#include <map>
#include <vector>

#include "engine/core/World.h"
#include "host/core/Initialize.h"
#include "host/base/DebugInfo.h"
#include "host/scenes/MainScene.h"
#include "host/scenes/ScenesManager.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

namespace {

// A local static is built on first use, so registration works even during static initialization.
std::map<SceneID, SceneRoot::ControllerMaker>& Makers() {
    static std::map<SceneID, SceneRoot::ControllerMaker> makers;
    return makers;
}

SceneBase* MakeController(engine::GameObject& obj, SceneID id) {
    SceneBase* scene = nullptr;
    // A registered maker wins over the built-in class; an empty one falls through to it.
    if (auto it = Makers().find(id); it != Makers().end() && it->second) {
        scene = it->second(obj);
    } else if (id == SceneID::Initialize) {
        scene = obj.AddComponent<Initialize>();
    } else if (id == SceneID::Main) {
        scene = obj.AddComponent<MainScene>();
    }
    if (scene) scene->SetID(id);
    return scene;
}

void ForEachScene(engine::GameObject* obj, const SceneBase* except) {
    for (auto* scene : obj->GetComponents<SceneBase>())
        if (scene != except) scene->SetActive(false);
    // Iterates over a copy, since SetActive may alter the child list.
    for (auto* child : std::vector<engine::GameObject*>(obj->children())) ForEachScene(child, except);
}

}  // namespace

void SceneRoot::Start() {
    ScenesManager::SceneTransitionData* row = ScenesManager::Row(CurrentSceneID);
    if (!row || CurrentSceneID == SceneID::NULL_) {
        DebugInfo::Log("SceneRoot: no scene " + std::to_string(static_cast<int>(CurrentSceneID)), LogLevel::Error);
        return;
    }
    SceneBase* scene = row->_SceneContentRoot.get();
    const bool made = scene == nullptr;
    if (made) {
        engine::GameObject* obj = gameObject()->world()->CreateObject(row->SceneName);
        scene = MakeController(*obj, CurrentSceneID);
        if (!scene) return;
    }
    scene->gameObject()->SetParent(gameObject());
    // The boot controller creates the manager as it is made.
    ScenesManager* manager = ScenesManager::Create();
    // Stored in the row so that a later Start for this id finds the controller again.
    row->_SceneContentRoot = scene->RefAs<SceneBase>();
    Scene = row->_SceneContentRoot;
    manager->SetCurrentScene(scene);
    manager->SetCurrSceneID(CurrentSceneID);

    // Lua run by LoadScene may destroy the controller; this reference then yields null instead of
    // a stale pointer.
    engine::Ref<SceneBase> keep = Scene;
    scene->LoadScene();
    if (!made) {
        manager->SetLoadingOver(true);
        manager->UpdateLoadingState(100, 100);
    }
    // Every other controller goes quiet.
    for (auto* root : gameObject()->world()->Roots()) ForEachScene(root, keep.get());
}

void SceneRoot::SetControllerMaker(SceneID id, ControllerMaker make) { Makers()[id] = std::move(make); }
void SceneRoot::ResetControllerMakers() { Makers().clear(); }
