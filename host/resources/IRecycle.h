#pragma once
// The component on every pooled instance: it knows its pool and how to put
// the instance back. IRecycle resets the transforms to the template's;
// UIRecycle only parks the panel; EffectRecycle also resets the effect parts.
#include <memory>

#include "engine/core/Component.h"
#include "engine/ui/UIEvent.h"
#include "host/resources/GameObjectPool.h"

class IRecycle : public engine::Component {
public:
    std::weak_ptr<GameObjectPool> Pool;

    // The first frame after the instance first became active.
    void Start() override { OnUse(); }
    virtual void OnUse() {}
    // Puts the object back into its pool's ready list. True when it is
    // there (also when it already was: a second return changes nothing);
    // false when it has no pool or cannot be reset.
    bool OnRecycle();

protected:
    virtual bool Reset();
    // Deactivates the object and parks it under the pool's object.
    void Park(GameObjectPool& pool);
};

// A part of a pooled panel that its return to the pool clears, so a panel
// taken again behaves like a new one: the Lua bridge goes, handlers a
// script installed are dropped. Implemented by the UI components that hold
// such things.
class IPanelRecycled {
public:
    virtual ~IPanelRecycled() = default;
    virtual void OnPanelRecycled() = 0;
};

// Drops the listeners a script added to an event: they carry the function
// they were made from, the host's carry none.
template <class... A>
void DropScriptListeners(engine::UIEvent<A...>& event) {
    event.RemoveListenersIf([](const std::shared_ptr<const void>& origin) { return origin != nullptr; });
}

// Recycling a panel parks it and clears what scripts attached to it: every
// IPanelRecycled part (the root's Lua bridge at once, with its delayed calls
// and Lua references; the UIEventListener handlers a script set) and the
// listeners scripts added to its buttons, toggles, sliders, scroll bars,
// scroll views, input fields and dropdowns, and (as IPanelRecycled parts)
// to its tabs, rich-text links, progress bars and frame effects. Listeners
// the host wired stay.
class UIRecycle : public IRecycle {
protected:
    bool Reset() override;
};

// Plays every particle system under the effect (inactive ones included) on
// each hand-out, and on return gives renderers and particle systems the
// template's enabled and looping flags back.
class EffectRecycle : public IRecycle {
public:
    void OnUse() override;
    void OnEnable() override;

protected:
    bool Reset() override;

private:
    bool used_ = false;
};
