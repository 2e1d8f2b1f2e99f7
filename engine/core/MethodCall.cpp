/*
 * Resolves a stored call at the moment it fires: the target first, then either the whole object or
 * one component found through the installed finder. Each failure ends in a logged warning and
 * false.
 */
#include "engine/core/MethodCall.h"

#include "engine/core/Log.h"

namespace engine {

namespace {
// While this is null, calls that name a component fail as not found; calls without one still work.
ComponentFinder g_finder = nullptr;
}

void SetComponentFinder(ComponentFinder finder) { g_finder = finder; }

bool MethodCall::Invoke(const MethodArg& arg) const {
    GameObject* obj = target.get();
    if (!obj) {
        LogWarning("call of " + method + ": its object is gone");
        return false;
    }
    if (component.empty()) {
        if (obj->SendMessage(method, arg)) return true;
    } else if (Component* c = g_finder ? g_finder(*obj, component) : nullptr) {
        if (c->CallMethod(method, arg)) return true;
    }
    LogWarning("call of " + (component.empty() ? method : component + "." + method) + " on " + obj->Path() +
               ": no such " + (component.empty() ? "method" : "component or method"));
    return false;
}

}  // namespace engine
