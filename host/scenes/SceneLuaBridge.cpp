#include "host/scenes/SceneLuaBridge.h"

std::string SceneLuaBridge::SceneClassName() const {
    SceneBase* scene = _scene.get();
    return scene ? scene->ClassName() : std::string();
}
