#pragma once
// The one component of every engine scene: on the scene's first frame it
// makes (or reuses) the scene's controller and hands it to the scene manager.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "host/scenes/SceneBase.h"

class SceneRoot : public engine::Component {
public:
    SceneID CurrentSceneID = SceneID::NULL_;
    engine::Ref<SceneBase> Scene;

    void Start() override;

    // What makes a scene's controller on the given object: by default the
    // boot component for Initialize and MainScene for Main.
    using ControllerMaker = std::function<SceneBase*(engine::GameObject& obj)>;
    static void SetControllerMaker(SceneID id, ControllerMaker make);
    static void ResetControllerMakers();
};
