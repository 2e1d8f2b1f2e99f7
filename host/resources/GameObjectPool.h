#pragma once
// One pool per template path: the template (one instance of the bundle
// asset, kept inactive under the pool manager's object) and the instances
// made from it, handed out or ready.
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

class GameObjectPool {
public:
    float LastUseTime = 0.0f;
    float TimeToUnloadWhenNotUse = 30.0f;
    bool Cached = false;
    engine::GameObject* Parent = nullptr;
    std::string PrefabName;
    engine::Ref<engine::GameObject> PrefabGameObject;
    std::vector<engine::Ref<engine::GameObject>> activeList;
    std::vector<engine::Ref<engine::GameObject>> inactiveList;
    // The template itself is handed out (sprite lists): callers hold it with
    // no way to give it back, so the pool counts as in use from then on.
    bool SharedTemplateHandedOut = false;

    // Loads the template from its bundle; false (logged) when there is none.
    bool LoadObject();
    bool IsUsing() const;
    // Destroys every instance and the template now; the pool stays.
    void Clear();
    // Forgets the template and the ready instances made from it (their
    // bundle was rebuilt): the next hand-out loads the template again.
    // Instances handed out stay with their holders.
    void DropTemplate();
    // Drops destroyed entries: at once from the end of the ready list (the
    // next hand-out), from the rest as the lists grow, so a hand-out costs
    // the same in a pool of ten or of ten thousand.
    void RemoveDead();
    bool InActive(const engine::GameObject* obj) const;
    bool InInactive(const engine::GameObject* obj) const;

    // List edits that keep the membership indexes right.
    void PushReady(engine::GameObject* obj);
    // The last ready instance, taken off the list; none when it is empty.
    engine::GameObject* PopReady();
    void PushActive(engine::GameObject* obj);
    void RemoveActive(const engine::GameObject* obj);

private:
    void Compact();
    // Membership by address, each entry checked against a live handle, so
    // the address of a destroyed object reused by a new one never matches.
    std::unordered_map<const engine::GameObject*, size_t> active_;  // index in activeList
    std::unordered_map<const engine::GameObject*, engine::Ref<engine::GameObject>> ready_;
    size_t compactedSize_ = 0;
};

// "No position" and "no rotation" (the Euler angles of the all-zero
// quaternion): hand-outs leave the template's placement alone for these.
bool IsZeroPosition(const glm::vec3& v);
bool IsNoRotation(const glm::quat& q);

// The fixed-step time the pools count in.
float PoolNow();
// "Panel(Clone)" -> "Panel": the name cut before "(Clone)".
void CutCloneName(engine::GameObject* obj);
