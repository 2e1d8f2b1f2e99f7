#pragma once
// Small scene-object and file-system helpers of the resource, download and
// list code.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {
class GameObjectTemplate;
}

class HelperTool {
public:
    // Creates every folder of `destFilePath` (relative, "/"-separated, the
    // last part being the file) under `baseDir`. The path usually comes from
    // a server manifest, so it must be a safe relative path: anything else
    // ("..", rooted, backslashes) is refused with an error logged. False when
    // refused or a folder cannot be made.
    static bool CreateFolder(const std::string& baseDir, std::string_view destFilePath);

    static std::vector<std::string> ArrayToList(std::span<const std::string> array);

    // Puts `obj` under `parent` keeping its world placement, then sets its
    // local position to `position` (or, when that is zero, to the world
    // position it had) and its local rotation to `rotation` (or, when that
    // has no rotation - zero Euler angles - to the world rotation it had).
    // Does nothing when either is none.
    static void ChangeParentAtOrigin(engine::GameObject* obj, engine::GameObject* parent, const glm::vec3& position,
                                     const glm::quat& rotation);

    // An instance of `prefab` (a scene object kept as a template, with its
    // children and registered components) under `parent`, a root when
    // parent is none, with the template's local position, rotation and
    // scale; active; named `name` when that is not empty (else
    // "<template>(Clone)"). None, with an error logged, when the template
    // is none or lives in another world than `parent`.
    static engine::GameObject* AddChildFromPrefab(engine::GameObject* parent, const engine::GameObject* prefab,
                                                  const std::string& name = std::string());
    // The same from a template asset, made in parent's world (the current
    // one when parent is none); none once the asset is released.
    static engine::GameObject* AddChildFromPrefab(engine::GameObject* parent, const engine::GameObjectTemplate* prefab,
                                                  const std::string& name = std::string());

    // Destroys every child of `parent` (at the end of the frame).
    static void DestroyChildren(engine::GameObject* parent);

    // A new object named `name` under `parent` (a root of the current world
    // when parent is none) with a new component T, which is returned.
    template <class T>
    static T* CreateGameObject(const std::string& name, engine::GameObject* parent) {
        engine::World* world = parent ? parent->world()
                                      : (engine::Engine::HasCurrent() ? &engine::CurrentWorld() : nullptr);
        if (!world) return nullptr;
        return world->CreateObject(name, parent)->AddComponent<T>();
    }

    // The object's component T, or the first T up its parents; none when
    // there is none or the object is none.
    template <class T>
    static T* FindInParents(engine::GameObject* obj) {
        for (; obj && !obj->IsDestroyed(); obj = obj->parent())
            if (auto* c = obj->GetComponent<T>()) return c;
        return nullptr;
    }
};
