#pragma once
// Sending an event to the handlers of an object: every active, enabled
// component on it that implements the handler interface, in component
// order. Handlers may destroy or deactivate things while being called.
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class ExecuteEvents {
public:
    template <class H, class D>
    static bool Execute(GameObject* go, D& data, void (H::*fn)(D&)) {
        if (!go || go->IsDestroyed()) return false;
        std::vector<std::shared_ptr<Component>> comps = go->components();
        bool any = false;
        for (auto& c : comps) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* h = dynamic_cast<H*>(c.get())) {
                (h->*fn)(data);
                any = true;
            }
        }
        return any;
    }

    template <class H>
    static bool CanHandle(const GameObject* go) {
        if (!go || go->IsDestroyed()) return false;
        for (auto& c : go->components())
            if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
        return false;
    }

    // The object itself or its nearest ancestor that handles H, or none.
    template <class H>
    static GameObject* GetEventHandler(GameObject* go) {
        for (GameObject* g = go; g; g = g->parent())
            if (CanHandle<H>(g)) return g;
        return nullptr;
    }

    // Sends to the first handler at or above the object; returns it.
    template <class H, class D>
    static GameObject* ExecuteHierarchy(GameObject* go, D& data, void (H::*fn)(D&)) {
        GameObject* target = GetEventHandler<H>(go);
        if (target) Execute<H>(target, data, fn);
        return target;
    }
};

}  // namespace engine
