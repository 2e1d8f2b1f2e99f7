#include "host/scenes/SceneLuaBridge.h"

#include <utility>

std::string SceneLuaBridge::SceneClassName() const {
    SceneBase* scene = _scene.get();
    return scene ? scene->ClassName() : std::string();
}

void SceneLuaBridge::Invoke(std::string_view name, std::vector<ScriptArg> values) {
    std::vector<ScriptArg> args;
    args.reserve(values.size() + 2);
    args.emplace_back(SceneClassName());
    args.emplace_back(name);
    for (auto& v : values) args.push_back(std::move(v));
    LuaBridge::Invoke("SceneLuaBridgeCall", std::move(args));
}
