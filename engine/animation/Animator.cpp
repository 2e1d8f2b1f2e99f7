/*
 * Turns named triggers into state changes on the Animation component of the same object. Triggers
 * collect in set_; Update walks the controller in order, takes each one that is set, stops the
 * state in current_ and plays the new one. The registration at the end reads and writes the
 * controller as JSON.
 */
#include "engine/animation/Animator.h"

#include <algorithm>

#include "engine/animation/Animation.h"
#include "engine/bundle/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

void Animator::SetTrigger(const std::string& name) {
    if (name.empty() || GetTrigger(name)) return;
    set_.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) { set_.erase(std::remove(set_.begin(), set_.end(), name), set_.end()); }

bool Animator::GetTrigger(const std::string& name) const { return std::find(set_.begin(), set_.end(), name) != set_.end(); }

Animation* Animator::Target() const { return gameObject() ? gameObject()->GetComponent<Animation>() : nullptr; }

void Animator::Update() {
    if (set_.empty() || controller.empty()) return;
    for (const Transition& t : controller) {
        if (!GetTrigger(t.trigger)) continue;
        // Taken before the target is looked up, so a missing Animation component costs one warning
        // and not one each frame. A later entry with the same trigger finds it gone.
        ResetTrigger(t.trigger);
        Animation* anim = Target();
        if (!anim) {
            LogWarning("animator on " + gameObject()->Path() + ": no Animation component for state \"" + t.state + "\"");
            continue;
        }
        // Playing the current state again skips the Stop, so Play keeps it going instead of
        // starting it over.
        if (!current_.empty() && current_ != t.state) anim->Stop(current_);
        if (anim->Play(t.state)) current_ = t.state;
    }
}

void RegisterAnimatorComponentType() {
    using Json = nlohmann::json;
    ComponentRegistry::Shared().Register<Animator>("Animator").Field(
        "controller",
        [](const Animator& a) {
            Json out = Json::array();
            for (const auto& t : a.controller) out.push_back({{"trigger", t.trigger}, {"state", t.state}});
            return out;
        },
        [](Animator& a, const Json& j) {
            if (!j.is_array()) return false;
            std::vector<Animator::Transition> list;
            for (const auto& e : j) {
                if (!e.is_object() || !e.contains("trigger") || !e.contains("state") || !e["trigger"].is_string() ||
                    !e["state"].is_string() || e.size() != 2)
                    return false;
                list.push_back({e["trigger"].get<std::string>(), e["state"].get<std::string>()});
            }
            // Assigned only once the whole array has passed, so a bad entry leaves the old
            // controller in place.
            a.controller = std::move(list);
            return true;
        });
}

}  // namespace engine
