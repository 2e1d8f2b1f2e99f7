/*
 * Defines the Lua function that receives scene events and supplies the class name sent with them.
 */
#include "host/scenes/SceneLuaBridge.h"

const ScriptFunction kSceneLuaBridgeCall{"SceneLuaBridgeCall", "scene class name, event name, up to 8 values",
                                         "scene events (\"OnSceneUnload\", \"UpdatePerSecond\", ...)"};

std::string SceneLuaBridge::SceneClassName() const {
    // The scene may be gone already.
    SceneBase* scene = _scene.get();
    return scene ? scene->ClassName() : std::string();
}
