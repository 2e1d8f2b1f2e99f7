#pragma once
// The object-pool front: one pool manager per kind of object, each on a
// child object of its own ("Normal", "UI", "Sprite", "Effect").
#include <map>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "host/base/StageAllSceneSingletonVisible.h"
#include "host/resources/BaseGameObjectPoolMgr.h"
#include "host/resources/GameObjectType.h"

class MemoryDataManager : public VeltoEngine::StageAllSceneSingletonVisible<MemoryDataManager> {
public:
    bool IsLoadParticle = true;
    bool UseBulliet = true;
    bool UseTarget = true;
    std::map<GameObjectType, BaseGameObjectPoolMgr*> _GameObjectPoolsMgr;

    void OnInit() override;
    void OnTerminate() override;

    // An instance from the pool of that path; GOT_NULL takes the kind of the
    // path. None for an empty path or a template that does not load.
    engine::GameObject* LoadGameObject(const std::string& path, const glm::vec3& position, const glm::quat& rotation,
                                       GameObjectType type);
    // Puts an object (and the pooled objects inside it, first) back into
    // their pools. False when the object is not pooled or cannot be reset.
    bool UnloadGameObject(engine::GameObject* obj);
    // Fills the pool with `count` ready instances; stops when the template
    // does not load.
    void PreloadGameObject(const std::string& path, int count);
    // Pins the pool (never emptied as unused) and loads its template.
    void CacheGameObject(const std::string& path);
    void ClearPoolData();
    void ClearPoolData(GameObjectType type, const std::string& folder);
    void RemoveAllUnUsedGameObjects(bool ignoreLastUseTime);
    // Every pool whose template comes from that bundle forgets it (see
    // GameObjectPool::DropTemplate); the number of pools.
    int DropTemplatesOfBundle(const std::string& bundlePath);
    static void SetActiveRecursively(engine::GameObject* obj, bool flag);

    BaseGameObjectPoolMgr* PoolManager(GameObjectType type) const;
    // The shared template handed out for a sprite-list path.
    bool IsSharedTemplate(const engine::GameObject* obj) const;
};
