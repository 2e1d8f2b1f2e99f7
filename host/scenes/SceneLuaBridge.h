#pragma once
// The game scene's bridge: scene events reach Lua as
// "SceneLuaBridgeCall"(controller class name, event name, values...).
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "host/scenes/SceneBase.h"
#include "host/script/LuaBridge.h"

class SceneLuaBridge : public LuaBridge {
public:
    SceneBase* Scene() const { return _scene.get(); }
    void SetScene(SceneBase* scene) { _scene = scene ? scene->RefAs<SceneBase>() : engine::Ref<SceneBase>(); }

    // Up to 8 values after the event name.
    void Invoke(std::string_view name, std::vector<ScriptArg> values = {});
    template <class... A>
        requires(sizeof...(A) >= 1 && sizeof...(A) <= 8)
    void Invoke(std::string_view name, A&&... values) {
        std::vector<ScriptArg> packed;
        packed.reserve(sizeof...(A));
        (packed.emplace_back(std::forward<A>(values)), ...);
        Invoke(name, std::move(packed));
    }

    // The class name the calls carry (empty without a scene).
    std::string SceneClassName() const;

    void LuaUpdatePerSecond() override { Invoke("UpdatePerSecond"); }

private:
    engine::Ref<SceneBase> _scene;
};
