#pragma once
// The game scene's controller: owns the scene's Lua bridge and, once the
// scene has loaded, runs the full clean-up of unused content.
#include "host/scenes/SceneBase.h"

class MainScene : public SceneBase {
public:
    MainScene() { _ID = SceneID::Main; }

    void OnInit() override;
    void AfterSceneLoad() override;
    void OnUnload() override;
};
