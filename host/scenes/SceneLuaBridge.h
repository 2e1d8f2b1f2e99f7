#pragma once
// The game scene's bridge: scene events reach Lua as
// "SceneLuaBridgeCall"(controller class name, event name, values...).
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Ref.h"
#include "host/scenes/SceneBase.h"
#include "host/script/LuaBridge.h"
#include "host/script/ScriptFunction.h"

extern const ScriptFunction kSceneLuaBridgeCall;

class SceneLuaBridge : public LuaBridge {
public:
    SceneBase* Scene() const { return _scene.get(); }
    void SetScene(SceneBase* scene) { _scene = scene ? scene->RefAs<SceneBase>() : engine::Ref<SceneBase>(); }

    // Up to 8 values after the event name.
    template <class... A>
        requires(sizeof...(A) <= 8)
    void Invoke(std::string_view name, A&&... values) {
        const std::string scene = SceneClassName();
        kSceneLuaBridgeCall(scene, name, std::forward<A>(values)...);
    }

    // The class name the calls carry (empty without a scene).
    std::string SceneClassName() const;

    void LuaUpdatePerSecond() override { Invoke("UpdatePerSecond"); }

private:
    engine::Ref<SceneBase> _scene;
};
