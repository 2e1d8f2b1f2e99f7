#pragma once
// The pool managers, one per kind of object, each a component on its own
// child object of the pool front (MemoryDataManager). The base hands out
// and makes instances; the kinds add their own rules.
#include <map>
#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "host/resources/GameObjectPool.h"

class BaseGameObjectPoolMgr : public engine::Component {
public:
    std::map<std::string, std::shared_ptr<GameObjectPool>> GameObjectPoolList;

    virtual void CheckObjectLastUseTime(bool ignoreLastUseTime);
    // Makes one instance into the pool's ready list; none when the template
    // is missing.
    virtual engine::GameObject* CreateNewGameObject(GameObjectPool& pool);
    virtual engine::GameObject* LoadGameObject(const std::string& path, const glm::vec3& position,
                                               const glm::quat& rotation);

    GameObjectPool& FindOrCreatePool(const std::string& path);
    std::shared_ptr<GameObjectPool> FindPool(const std::string& path) const;

protected:
    // Adds the recycle component of this kind.
    virtual void AddRecycle(engine::GameObject& obj, const std::shared_ptr<GameObjectPool>& pool);
};

class NormalObjectPoolMgr : public BaseGameObjectPoolMgr {
public:
    engine::GameObject* LoadGameObject(const std::string& path, const glm::vec3& position,
                                       const glm::quat& rotation) override;
};

class UIObjectPoolMgr : public BaseGameObjectPoolMgr {
public:
    engine::GameObject* LoadGameObject(const std::string& path, const glm::vec3& position,
                                       const glm::quat& rotation) override;

protected:
    // Instances carry UIRecycle.
    void AddRecycle(engine::GameObject& obj, const std::shared_ptr<GameObjectPool>& pool) override;
};

// Hands out the template itself: one shared object per path.
class SpriteObjectPoolMgr : public BaseGameObjectPoolMgr {
public:
    engine::GameObject* LoadGameObject(const std::string& path, const glm::vec3& position,
                                       const glm::quat& rotation) override;
    bool IsSharedTemplate(const engine::GameObject* obj) const;
};

class EffectObjectPoolMgr : public BaseGameObjectPoolMgr {
protected:
    // Instances carry EffectRecycle.
    void AddRecycle(engine::GameObject& obj, const std::shared_ptr<GameObjectPool>& pool) override;
};
