#pragma once
// The bridge on a panel's root object: the panel's life signals reach Lua
// through "UILuaBridgeInvoke"(bridge, event, values...), and Lua finds the
// panel's controls by path. (Sprites, position conversions and animations
// on the panel come with the rest of the UI bridge.)
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "host/script/LuaBridge.h"

class UILuaBridge : public LuaBridge {
public:
    // The control kinds GetMainComponent recognises, in priority order; a
    // component matches only its own kind, never a kind it derives from.
    static const std::vector<std::string>& _ctrlNames();

    // The main control of the child at `namePath` (children joined by
    // slashes): the first kind of _ctrlNames present on it, else its
    // transform; none (logged) when there is no such child.
    engine::Component* GetMainComponent(std::string_view namePath);

    // "UILuaBridgeInvoke"(this bridge, name, up to 8 values).
    template <class... A>
        requires(sizeof...(A) <= 8)
    void Invoke(std::string_view name, A&&... values) {
        LuaBridge::Invoke("UILuaBridgeInvoke", this, name, std::forward<A>(values)...);
    }
    void close() { Invoke("close"); }
    void OnAnimationEvent(const std::string& name) { Invoke("OnAnimationEvent", name); }

    void LuaUpdate() override { Invoke("Update"); }
    void LuaFixedUpdate() override { Invoke("FixedUpdate"); }
    void LuaUpdatePerSecond() override { Invoke("UpdatePerSecond"); }
};
