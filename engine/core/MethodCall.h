#pragma once
// A method to call by name on a scene object's component, wired in an
// object template (a control's event, a button's click). The component and
// its method are looked up each time it fires, so a component added later,
// or a method registered later, is found.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {

struct MethodCall {
    Ref<GameObject> target;
    std::string component;  // registered type name; empty: every component of the target
    std::string method;
    // Calls it with what raised it (a control's value, or nothing); false
    // (logged) when the target, component or method is gone.
    bool Invoke(const MethodArg& arg = {}) const;
};

// How a registered type name finds its component on an object. The
// component registry installs its lookup when it is first used, which is
// before any call can be wired.
using ComponentFinder = Component* (*)(const GameObject& obj, const std::string& type);
void SetComponentFinder(ComponentFinder finder);

}  // namespace engine
