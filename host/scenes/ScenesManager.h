#pragma once
// Switches between the start-up scene and the main scene.
// Waits on scene management; filled by its own subsystem. For now a switch
// request is recorded and reported.
#include "host/core/StageAllSceneSingleton.h"
#include "host/scenes/SceneBase.h"

class ScenesManager : public VeltoEngine::StageAllSceneSingleton<ScenesManager> {
public:
    void SetNextScene(SceneID id);
    SceneID NextSceneID() const { return _NextSceneID; }

private:
    SceneID _NextSceneID = SceneID::NULL_;
};
