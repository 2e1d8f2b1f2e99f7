#include "host/resources/GameObjectPool.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "host/platform/DebugInfo.h"
#include "host/resources/ResourceManager.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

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

void GameObjectPool::Clear() {
    for (auto* list : {&activeList, &inactiveList}) {
        for (auto& r : *list)
            if (auto* o = r.get()) o->world()->DestroyImmediate(o);
        list->clear();
    }
    if (auto* t = PrefabGameObject.get()) t->world()->DestroyImmediate(t);
    PrefabGameObject.reset();
    SharedTemplateHandedOut = false;
}

void GameObjectPool::RemoveDead() {
    auto dead = [](const engine::Ref<engine::GameObject>& r) { return !r || r->IsDestroyPending(); };
    inactiveList.erase(std::remove_if(inactiveList.begin(), inactiveList.end(), dead), inactiveList.end());
    activeList.erase(std::remove_if(activeList.begin(), activeList.end(), dead), activeList.end());
}

bool GameObjectPool::InActive(const engine::GameObject* obj) const {
    return std::any_of(activeList.begin(), activeList.end(), [&](auto& r) { return r.get() == obj; });
}

bool GameObjectPool::InInactive(const engine::GameObject* obj) const {
    return std::any_of(inactiveList.begin(), inactiveList.end(), [&](auto& r) { return r.get() == obj; });
}
