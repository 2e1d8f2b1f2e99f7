/*
 * Keeps one pool per template path and hands out instances from it. A request finds or creates the
 * pool, drops dead entries, makes an instance when none is ready, then moves one from the ready
 * list to the active list and switches it on. The subclasses adjust the result or choose another
 * recycle component, while the sprite kind skips instances and returns the template.
 * CheckObjectLastUseTime clears idle pools, measured in PoolNow time.
 */
#include "host/resources/BaseGameObjectPoolMgr.h"

#include "engine/bundle/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "host/core/ConstTable.h"
#include "host/resources/IRecycle.h"
#include "host/resources/ResourceManager.h"

GameObjectPool& BaseGameObjectPoolMgr::FindOrCreatePool(const std::string& path) {
    auto& slot = GameObjectPoolList[path];
    if (!slot) {
        slot = std::make_shared<GameObjectPool>();
        // The name must equal the map key, because CreateNewGameObject finds the shared pointer
        // again through PrefabName.
        slot->PrefabName = path;
        slot->Parent = gameObject();
        slot->LastUseTime = PoolNow();
        slot->TimeToUnloadWhenNotUse = VeltoEngine::ConstTable::ObjectPoolCheckDestoryTime;
    }
    return *slot;
}

std::shared_ptr<GameObjectPool> BaseGameObjectPoolMgr::FindPool(const std::string& path) const {
    auto it = GameObjectPoolList.find(path);
    return it == GameObjectPoolList.end() ? nullptr : it->second;
}

void BaseGameObjectPoolMgr::CheckObjectLastUseTime(bool ignoreLastUseTime) {
    const float now = PoolNow();
    for (auto& [path, pool] : GameObjectPoolList) {
        if (!pool->PrefabGameObject || pool->IsUsing()) continue;
        // With a last use at 100 and a limit of 30, the pool is cleared once the time passes 130,
        // not at 130 itself.
        if (ignoreLastUseTime || now > pool->LastUseTime + pool->TimeToUnloadWhenNotUse) pool->Clear();
    }
}

void BaseGameObjectPoolMgr::AddRecycle(engine::GameObject& obj, const std::shared_ptr<GameObjectPool>& pool) {
    obj.AddComponent<IRecycle>()->Pool = pool;
}

engine::GameObject* BaseGameObjectPoolMgr::CreateNewGameObject(GameObjectPool& pool) {
    engine::GameObject* tpl = pool.PrefabGameObject.get();
    if (!tpl) return nullptr;
    engine::GameObject* obj = engine::Instantiate(*tpl);
    if (!obj) return nullptr;
    obj->SetActive(false);
    // The recycle component needs the shared pointer, which the plain reference cannot give, so
    // the pool is looked up by name.
    AddRecycle(*obj, FindPool(pool.PrefabName));
    obj->SetParent(gameObject(), false);
    pool.PushReady(obj);
    return obj;
}

engine::GameObject* BaseGameObjectPoolMgr::LoadGameObject(const std::string& path, const glm::vec3& position,
                                                          const glm::quat& rotation) {
    GameObjectPool& pool = FindOrCreatePool(path);
    pool.LastUseTime = PoolNow();
    // Must come before the empty check: it leaves either an empty ready list or a live last entry,
    // so the PopReady below yields an object that can be used.
    pool.RemoveDead();
    if (pool.inactiveList.empty()) {
        if (!pool.PrefabGameObject && !pool.LoadObject()) return nullptr;
        // The new instance goes through the ready list, so fresh and reused objects share the
        // steps below.
        engine::GameObject* made = CreateNewGameObject(pool);
        if (!made) return nullptr;
        CutCloneName(made);
    }
    engine::GameObject* obj = pool.PopReady();
    obj->SetParent(nullptr, true);
    if (!IsZeroPosition(position)) obj->transform()->SetPosition(position);
    if (!IsNoRotation(rotation)) obj->transform()->SetRotation(rotation);
    // Listed as active before it is switched on, so code run by the activation already finds it in
    // the pool's active list.
    pool.PushActive(obj);
    obj->SetActive(true);
    return obj;
}

engine::GameObject* NormalObjectPoolMgr::LoadGameObject(const std::string& path, const glm::vec3& position,
                                                        const glm::quat& rotation) {
    engine::GameObject* obj = BaseGameObjectPoolMgr::LoadGameObject(path, position, rotation);
    if (obj && path.find("Prefabs/Scene/new_home_island") != std::string::npos) {
        const auto children = obj->children();
        // Starts at 1: the first child keeps its state and the later ones are hidden.
        for (size_t i = 1; i < children.size(); ++i) children[i]->SetActive(false);
    }
    return obj;
}

engine::GameObject* UIObjectPoolMgr::LoadGameObject(const std::string& path, const glm::vec3& position,
                                                    const glm::quat& rotation) {
    engine::GameObject* obj = BaseGameObjectPoolMgr::LoadGameObject(path, position, rotation);
    if (obj)
        if (auto* rm = ResourceManager::Instance()) rm->LoadUIImages(obj->name(), obj);
    return obj;
}

void UIObjectPoolMgr::AddRecycle(engine::GameObject& obj, const std::shared_ptr<GameObjectPool>& pool) {
    obj.AddComponent<UIRecycle>()->Pool = pool;
}

engine::GameObject* SpriteObjectPoolMgr::LoadGameObject(const std::string& path, const glm::vec3&, const glm::quat&) {
    GameObjectPool& pool = FindOrCreatePool(path);
    pool.LastUseTime = PoolNow();
    if (!pool.PrefabGameObject && !pool.LoadObject()) return nullptr;
    // From here IsUsing stays true, so the idle check passes this pool over, even with
    // ignoreLastUseTime, until the flag is reset.
    pool.SharedTemplateHandedOut = true;
    return pool.PrefabGameObject.get();
}

bool SpriteObjectPoolMgr::IsSharedTemplate(const engine::GameObject* obj) const {
    for (auto& [path, pool] : GameObjectPoolList)
        if (obj && pool->PrefabGameObject.get() == obj) return true;
    return false;
}

void EffectObjectPoolMgr::AddRecycle(engine::GameObject& obj, const std::shared_ptr<GameObjectPool>& pool) {
    obj.AddComponent<EffectRecycle>()->Pool = pool;
}
