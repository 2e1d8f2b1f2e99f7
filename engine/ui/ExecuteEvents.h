#pragma once
// Sending an event to the handlers of an object: every active, enabled
// component on it that implements the handler interface, in component
// order. Handlers may destroy or deactivate things while being called.
#include <exception>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/EventHandlers.h"

namespace engine {

class ExecuteEvents {
public:
    template <class H>
    static bool Accepts(const Component* c) {
        auto* f = dynamic_cast<const IEventHandlerFilter*>(c);
        return !f || f->HandlesEvent(typeid(H));
    }

    template <class H, class D>
    static bool Execute(GameObject* go, D& data, void (H::*fn)(D&)) {
        if (!go || go->IsDestroyed()) return false;
        std::vector<std::shared_ptr<Component>> comps = go->components();
        bool any = false;
        for (auto& c : comps) {
            if (!c->isActiveAndEnabled() || !Accepts<H>(c.get())) continue;
            if (auto* h = dynamic_cast<H*>(c.get())) {
                // A throwing handler must not end the frame.
                try {
                    (h->*fn)(data);
                } catch (const std::exception& e) {
                    LogError("event handler on " + go->Path() + " failed: " + e.what());
                }
                any = true;
            }
        }
        return any;
    }

    template <class H>
    static bool CanHandle(const GameObject* go) {
        if (!go || go->IsDestroyed()) return false;
        for (auto& c : go->components())
            if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get()) && Accepts<H>(c.get())) return true;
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
