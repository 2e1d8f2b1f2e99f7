#pragma once
// One pool per template path: the template (one instance of the bundle
// asset, kept inactive under the pool manager's object) and the instances
// made from it, handed out or ready.
#include <string>
#include <vector>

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
    // Drops destroyed entries from both lists.
    void RemoveDead();
    bool InActive(const engine::GameObject* obj) const;
    bool InInactive(const engine::GameObject* obj) const;
};

// The fixed-step time the pools count in.
float PoolNow();
// "Panel(Clone)" -> "Panel": the name cut before "(Clone)".
void CutCloneName(engine::GameObject* obj);
