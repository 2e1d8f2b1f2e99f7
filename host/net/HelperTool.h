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
