#pragma once
// A state machine over the legacy animation component's states, driven by
// named triggers: its controller lists which trigger plays which state.
// A set trigger stays set until a transition takes it (or it is reset), so
// a trigger set before its state exists, or while the object is inactive,
// still plays later. Controls with animated states (a tab's normal,
// highlighted, pressed and disabled looks) set their state's trigger.
//
//   {"type": "Animator", "controller": [{"trigger": "Pressed", "state": "tab_pressed"},
//                                       {"trigger": "Normal", "state": "tab_normal"}]}
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Animation;

class Animator : public Component {
public:
    struct Transition {
        std::string trigger;
        std::string state;  // a state of the Animation component on this object
    };
    // Empty: the animator has no controller, and triggers play nothing.
    std::vector<Transition> controller;

    bool hasController() const { return !controller.empty(); }
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool GetTrigger(const std::string& name) const;
    // The state the last transition played ("" before any).
    const std::string& currentState() const { return current_; }

    // Takes the set triggers, in the controller's order: each plays its
    // state and stops the one played before, so states never pile up.
    void Update() override;

private:
    Animation* Target() const;
    std::vector<std::string> set_;
    std::string current_;
};

// Registers "Animator" for templates (controller).
void RegisterAnimatorComponentType();

}  // namespace engine
