/*
 * Holds a template and the instances made from it in two lists, active and ready, each with an
 * index by address for quick membership tests. LoadObject brings in the template, PushReady and
 * PopReady work the ready list as a stack, and PushActive and RemoveActive track what is handed
 * out. List and index must change together, so edits go through these methods. Dead entries may
 * linger in both until RemoveDead or Compact sweeps them.
 */
#include "host/resources/GameObjectPool.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "host/base/DebugInfo.h"
#include "host/resources/ResourceManager.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

bool IsZeroPosition(const glm::vec3& v) { return glm::all(glm::epsilonEqual(v, glm::vec3(0.0f), 1e-5f)); }

// The identity rotation gives the same zero angles as the all-zero quaternion, so it also counts
// as no rotation.
bool IsNoRotation(const glm::quat& q) {
    glm::quat zero;
    zero.x = zero.y = zero.z = zero.w = 0.0f;
    return glm::all(glm::epsilonEqual(glm::eulerAngles(q), glm::eulerAngles(zero), 1e-5f));
}

// Without a running engine the clock reads 0, so pools can be used without one.
float PoolNow() { return engine::Engine::HasCurrent() ? static_cast<float>(engine::Time().fixedTime) : 0.0f; }

void CutCloneName(engine::GameObject* obj) {
    if (!obj) return;
    const std::string& name = obj->name();
    if (auto at = name.find("(Clone)"); at != std::string::npos) obj->SetName(name.substr(0, at));
}

bool GameObjectPool::LoadObject() {
    LastUseTime = PoolNow();
    auto* rm = ResourceManager::Instance();
    engine::GameObject* made = rm ? rm->LoadGameObject(PrefabName) : nullptr;
    if (!made) {
        DebugInfo::Log("No prefab found at path:" + PrefabName, LogLevel::Error);
        return false;
    }
    made->SetActive(false);
    made->SetParent(Parent, false);
    PrefabGameObject = made->ref();
    return true;
}

bool GameObjectPool::IsUsing() const {
    if (Cached || SharedTemplateHandedOut) return true;
    return std::any_of(activeList.begin(), activeList.end(), [](auto& r) { return static_cast<bool>(r); });
}

void GameObjectPool::DropTemplate() {
    // activeList and its index are left alone, so objects still out can be found by InActive.
    for (auto& r : inactiveList) {
        if (auto* o = r.get()) o->world()->DestroyImmediate(o);
    }
    inactiveList.clear();
    ready_.clear();
    // A template handed out itself belongs to its holders now.
    if (auto* t = PrefabGameObject.get(); t && !SharedTemplateHandedOut) t->world()->DestroyImmediate(t);
    PrefabGameObject.reset();
    SharedTemplateHandedOut = false;
}

void GameObjectPool::Clear() {
    // Unlike DropTemplate, this also destroys the instances that are handed out.
    for (auto* list : {&activeList, &inactiveList}) {
        for (auto& r : *list)
            if (auto* o = r.get()) o->world()->DestroyImmediate(o);
        list->clear();
    }
    active_.clear();
    ready_.clear();
    compactedSize_ = 0;
    if (auto* t = PrefabGameObject.get()) t->world()->DestroyImmediate(t);
    PrefabGameObject.reset();
    SharedTemplateHandedOut = false;
}

namespace {
// An object queued for destruction still has a live handle, but handing it out would give the
// caller something about to vanish.
bool Dead(const engine::Ref<engine::GameObject>& r) { return !r || r->IsDestroyPending(); }
}  // namespace

void GameObjectPool::RemoveDead() {
    while (!inactiveList.empty() && Dead(inactiveList.back())) PopReady();
    // From a compacted size of 0 the sweep runs at 16 entries; after one that leaves 10, at 36.
    // Doubling spreads its cost over many hand-outs.
    if (activeList.size() + inactiveList.size() >= 2 * compactedSize_ + 16) Compact();
}

void GameObjectPool::Compact() {
    auto keep = [](std::vector<engine::Ref<engine::GameObject>>& list) {
        list.erase(std::remove_if(list.begin(), list.end(), Dead), list.end());
    };
    keep(inactiveList);
    keep(activeList);
    // Erasing shifts positions, so both indexes are rebuilt from the swept lists.
    ready_.clear();
    for (auto& r : inactiveList) ready_[r.get()] = r;
    active_.clear();
    for (size_t i = 0; i < activeList.size(); ++i) active_[activeList[i].get()] = i;
    compactedSize_ = activeList.size() + inactiveList.size();
}

bool GameObjectPool::InInactive(const engine::GameObject* obj) const {
    auto it = ready_.find(obj);
    return obj && it != ready_.end() && it->second.get() == obj;
}

bool GameObjectPool::InActive(const engine::GameObject* obj) const {
    auto it = active_.find(obj);
    return obj && it != active_.end() && it->second < activeList.size() && activeList[it->second].get() == obj;
}

void GameObjectPool::PushReady(engine::GameObject* obj) {
    // A second push of the same object is ignored; otherwise two callers could be given one
    // instance.
    if (!obj || InInactive(obj)) return;
    ready_[obj] = obj->ref();
    inactiveList.push_back(obj->ref());
}

engine::GameObject* GameObjectPool::PopReady() {
    if (inactiveList.empty()) return nullptr;
    engine::GameObject* obj = inactiveList.back().get();
    inactiveList.pop_back();
    // For a dead entry the address is no longer known, so its index entry stays until Compact;
    // InInactive rejects it meanwhile.
    if (obj) ready_.erase(obj);
    return obj;
}

void GameObjectPool::PushActive(engine::GameObject* obj) {
    if (!obj || InActive(obj)) return;
    // The size before the push is the new entry's index, and the assignment overwrites a stale
    // entry left at a reused address.
    active_[obj] = activeList.size();
    activeList.push_back(obj->ref());
}

void GameObjectPool::RemoveActive(const engine::GameObject* obj) {
    if (!InActive(obj)) return;
    auto it = active_.find(obj);
    // Copied out first, since erasing invalidates the iterator.
    const size_t i = it->second;
    active_.erase(it);
    if (i + 1 != activeList.size()) {
        // The last entry fills the gap, which avoids shifting the rest: removing B from A, B, C, D
        // gives A, D, C, and D's index becomes 1. Order in activeList therefore carries no
        // meaning.
        activeList[i] = std::move(activeList.back());
        if (auto* moved = activeList[i].get()) active_[moved] = i;
    }
    activeList.pop_back();
}
