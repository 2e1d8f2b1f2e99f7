/*
 * Sorts object requests among four pool managers, one for each kind of object, which OnInit builds
 * as components on child objects and keeps in _GameObjectPoolsMgr. A load finds its manager by the
 * given kind or, failing that, by the path. A return runs through the IRecycle component on the
 * instance, which knows its own pool. Before OnInit has run PoolManager finds nothing, so loads
 * give null and preloads do nothing.
 */
#include "host/resources/MemoryDataManager.h"

#include "host/resources/IRecycle.h"
#include "host/resources/ResourceManager.h"

namespace {

bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

template <class T>
T* MakeManager(engine::GameObject* parent, const char* name) {
    engine::GameObject* obj = parent->world()->CreateObject(name, parent);
    return obj->AddComponent<T>();
}

}  // namespace

void MemoryDataManager::OnInit() {
    engine::GameObject* self = gameObject();
    // A filled map means the managers exist; a second round would add four more children and lose
    // track of the first pools.
    if (!self || !_GameObjectPoolsMgr.empty()) return;
    _GameObjectPoolsMgr[GameObjectType::GOT_Normal] = MakeManager<NormalObjectPoolMgr>(self, "Normal");
    _GameObjectPoolsMgr[GameObjectType::GOT_UI] = MakeManager<UIObjectPoolMgr>(self, "UI");
    _GameObjectPoolsMgr[GameObjectType::GOT_SpriteList] = MakeManager<SpriteObjectPoolMgr>(self, "Sprite");
    _GameObjectPoolsMgr[GameObjectType::GOT_Effect] = MakeManager<EffectObjectPoolMgr>(self, "Effect");
}

void MemoryDataManager::OnTerminate() { ClearPoolData(); }

BaseGameObjectPoolMgr* MemoryDataManager::PoolManager(GameObjectType type) const {
    auto it = _GameObjectPoolsMgr.find(type);
    // The map holds plain pointers, so a manager destroyed along with its object counts as absent
    // here.
    if (it == _GameObjectPoolsMgr.end() || !it->second || it->second->IsDestroyed()) return nullptr;
    return it->second;
}

engine::GameObject* MemoryDataManager::LoadGameObject(const std::string& path, const glm::vec3& position,
                                                      const glm::quat& rotation, GameObjectType type) {
    if (Blank(path)) return nullptr;
    if (type == GameObjectType::GOT_NULL) type = ResourceManager::GetGameObjectTypeByPath(path);
    auto* mgr = PoolManager(type);
    return mgr ? mgr->LoadGameObject(path, position, rotation) : nullptr;
}

bool MemoryDataManager::IsSharedTemplate(const engine::GameObject* obj) const {
    auto* sprites = dynamic_cast<SpriteObjectPoolMgr*>(PoolManager(GameObjectType::GOT_SpriteList));
    return sprites && sprites->IsSharedTemplate(obj);
}

// False tells the caller that the root is still theirs to dispose of; pooled objects found inside
// it have gone back by then all the same.
bool MemoryDataManager::UnloadGameObject(engine::GameObject* obj) {
    if (!obj || obj->IsDestroyed()) return false;
    // A shared sprite-list template stays with its pool for its other holders.
    if (IsSharedTemplate(obj)) return true;
    IRecycle* own = obj->GetComponent<IRecycle>();
    std::vector<IRecycle*> all;
    // Collected before anything moves, because OnRecycle reparents objects and would disturb a
    // walk over the live hierarchy.
    obj->GetComponentsInChildren<IRecycle>(all, false);
    // Pooled objects inside go back first, so the root's hierarchy matches
    // its template again when it is reset.
    for (size_t i = all.size(); i-- > 0;) {
        IRecycle* r = all[i];
        if (r == own || r->IsDestroyed()) continue;
        // A nested object that cannot go back is cut loose and destroyed, so it does not enter the
        // pool as an extra child of the root.
        if (!r->OnRecycle()) {
            engine::GameObject* child = r->gameObject();
            child->SetParent(nullptr, true);
            child->world()->Destroy(child);
        }
    }
    return own ? own->OnRecycle() : false;
}

void MemoryDataManager::PreloadGameObject(const std::string& path, int count) {
    auto* mgr = PoolManager(ResourceManager::GetGameObjectTypeByPath(path));
    if (!mgr) return;
    GameObjectPool& pool = mgr->FindOrCreatePool(path);
    pool.TimeToUnloadWhenNotUse = 800.0f;
    if (!pool.PrefabGameObject && !pool.LoadObject()) return;
    // Counts waiting instances, not those handed out: with a count of 5 and 3 waiting, two are
    // made. A count of zero or less makes none.
    while (static_cast<int>(pool.inactiveList.size()) < count) {
        engine::GameObject* made = mgr->CreateNewGameObject(pool);
        if (!made) return;
        CutCloneName(made);
    }
}

void MemoryDataManager::CacheGameObject(const std::string& path) {
    auto* mgr = PoolManager(ResourceManager::GetGameObjectTypeByPath(path));
    if (!mgr) return;
    GameObjectPool& pool = mgr->FindOrCreatePool(path);
    // Pinned before the load, so the pool stays pinned even when its template does not load.
    pool.Cached = true;
    if (!pool.PrefabGameObject) pool.LoadObject();
}

void MemoryDataManager::ClearPoolData() {
    for (auto& [type, mgr] : _GameObjectPoolsMgr) {
        if (!mgr || mgr->IsDestroyed()) continue;
        for (auto& [path, pool] : mgr->GameObjectPoolList) pool->Clear();
        mgr->GameObjectPoolList.clear();
    }
}

void MemoryDataManager::ClearPoolData(GameObjectType type, const std::string& folder) {
    auto* mgr = PoolManager(type);
    if (!mgr) return;
    // Matches the folder anywhere in the path, so an empty folder clears every pool of that kind.
    // The emptied pools stay listed.
    for (auto& [path, pool] : mgr->GameObjectPoolList)
        if (path.find(folder) != std::string::npos) pool->Clear();
}

int MemoryDataManager::DropTemplatesOfBundle(const std::string& bundlePath) {
    const std::string bundle = ResourceManager::ToLowerPath(bundlePath);
    int dropped = 0;
    for (auto& [type, mgr] : _GameObjectPoolsMgr) {
        if (!mgr || mgr->IsDestroyed()) continue;
        for (auto& [path, pool] : mgr->GameObjectPoolList) {
            std::string name;
            // Both sides are lowered because pool paths keep the case they were requested with.
            if (ResourceManager::GetBundlePath(ResourceManager::ToLowerPath(path), name) != bundle) continue;
            pool->DropTemplate();
            ++dropped;
        }
    }
    return dropped;
}

void MemoryDataManager::RemoveAllUnUsedGameObjects(bool ignoreLastUseTime) {
    for (auto& [type, mgr] : _GameObjectPoolsMgr)
        if (mgr && !mgr->IsDestroyed()) mgr->CheckObjectLastUseTime(ignoreLastUseTime);
}

void MemoryDataManager::SetActiveRecursively(engine::GameObject* obj, bool flag) {
    if (!obj) return;
    // Counting down means a removed child shifts only entries already visited.
    for (size_t i = obj->children().size(); i-- > 0;) {
        if (i >= obj->children().size()) continue;  // a call may have removed children
        SetActiveRecursively(obj->children()[i], flag);
    }
    obj->SetActive(flag);
}
