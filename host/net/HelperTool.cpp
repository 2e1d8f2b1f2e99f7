/*
 * Independent static helpers that create folders for a file path and edit the scene-object tree.
 * Each checks its arguments before it changes anything, and the ones that can fail return false or
 * null with an error logged. Both AddChildFromPrefab overloads validate, instantiate and then
 * finish through Placed; they differ in how the world is chosen.
 */
#include "host/net/HelperTool.h"

#include <filesystem>
#include <system_error>

#include <glm/gtc/epsilon.hpp>

#include "engine/bundle/ObjectTemplate.h"
#include "engine/files/SafePath.h"
#include "host/base/DebugInfo.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

bool HelperTool::CreateFolder(const std::string& baseDir, std::string_view destFilePath) {
    if (!engine::IsSafeRelativePath(destFilePath)) {
        DebugInfo::Log("HelperTool.CreateFolder: refused unsafe path \"" + std::string(destFilePath) + "\"", LogLevel::Error);
        return false;
    }
    // Each slash ends one folder prefix: "a/b/c.txt" creates a, then a/b, and never c.txt. A path
    // without a slash creates nothing and succeeds.
    for (size_t pos = destFilePath.find('/'); pos != std::string_view::npos; pos = destFilePath.find('/', pos + 1)) {
        std::filesystem::path folder = std::filesystem::path(baseDir) / std::string(destFilePath.substr(0, pos));
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // An error counts only if the folder is not there afterwards, so one that already exists
        // is accepted.
        if (ec && !std::filesystem::is_directory(folder)) {
            DebugInfo::Log("HelperTool.CreateFolder: cannot create " + folder.string() + ": " + ec.message(), LogLevel::Error);
            return false;
        }
    }
    return true;
}

std::vector<std::string> HelperTool::ArrayToList(std::span<const std::string> array) {
    return std::vector<std::string>(array.begin(), array.end());
}

void HelperTool::ChangeParentAtOrigin(engine::GameObject* obj, engine::GameObject* parent, const glm::vec3& position,
                                      const glm::quat& rotation) {
    if (!obj || !parent || obj->IsDestroyed() || parent->IsDestroyed()) return;
    auto* t = obj->transform();
    // The world placement must be saved before SetParent and the assignments below, since it
    // serves as the fallback for both local values.
    const glm::vec3 worldPosition = t->position();
    const glm::quat worldRotation = t->rotation();
    obj->SetParent(parent, true);
    constexpr float kEpsilon = 1e-5f;
    // Zero means within 0.00001 on each axis, so a tiny offset is also taken as no position given.
    t->localPosition = glm::all(glm::epsilonEqual(position, glm::vec3(0.0f), kEpsilon)) ? worldPosition : position;
    // "No rotation" is the Euler angles of the all-zero quaternion, which are
    // those of the identity too.
    glm::quat zero;
    zero.x = zero.y = zero.z = zero.w = 0.0f;
    // Comparing angles rather than components makes the all-zero quaternion count as no rotation,
    // just like the identity.
    bool noRotation = glm::all(glm::epsilonEqual(glm::eulerAngles(rotation), glm::eulerAngles(zero), kEpsilon));
    t->localRotation = noRotation ? worldRotation : rotation;
}

void HelperTool::DestroyChildren(engine::GameObject* parent) {
    if (!parent || parent->IsDestroyed()) return;
    auto children = parent->children();  // a copy: destruction may edit the list
    for (auto* child : children) parent->world()->Destroy(child);
}

namespace {

// Common last step of both overloads. It passes a null instance through, keeps the instance's own
// name when the given one is empty, and activates the copy whatever state the template was in.
engine::GameObject* Placed(engine::GameObject* made, const std::string& name) {
    if (!made) return nullptr;
    if (!name.empty()) made->SetName(name);
    made->SetActive(true);
    return made;
}

}  // namespace

engine::GameObject* HelperTool::AddChildFromPrefab(engine::GameObject* parent, const engine::GameObject* prefab,
                                                   const std::string& name) {
    if (!prefab || prefab->IsDestroyed()) {
        DebugInfo::Log("HelperTool.AddChildFromPrefab: no template", LogLevel::Error);
        return nullptr;
    }
    // The template is itself a scene object, so the parent has to be in the same world.
    if (parent && (parent->IsDestroyed() || parent->world() != prefab->world())) {
        DebugInfo::Log("HelperTool.AddChildFromPrefab: the parent of \"" + prefab->name() +
                           "\" is gone or in another world",
                       LogLevel::Error);
        return nullptr;
    }
    // The copy takes the template's local placement under its new parent.
    return Placed(engine::Instantiate(*prefab, parent), name);
}

engine::GameObject* HelperTool::AddChildFromPrefab(engine::GameObject* parent, const engine::GameObjectTemplate* prefab,
                                                   const std::string& name) {
    if (!prefab || prefab->IsDestroyed()) {
        DebugInfo::Log("HelperTool.AddChildFromPrefab: no template", LogLevel::Error);
        return nullptr;
    }
    // There is no world to compare here: a template asset is instantiated into whichever world is
    // picked below.
    if (parent && parent->IsDestroyed()) {
        DebugInfo::Log("HelperTool.AddChildFromPrefab: the parent of \"" + prefab->name() + "\" is gone", LogLevel::Error);
        return nullptr;
    }
    // The parent's world wins. Without a parent, HasCurrent is asked before CurrentWorld, and
    // having neither is an error.
    engine::World* world = parent ? parent->world() : (engine::Engine::HasCurrent() ? &engine::CurrentWorld() : nullptr);
    if (!world) {
        DebugInfo::Log("HelperTool.AddChildFromPrefab: no world to make \"" + prefab->name() + "\" in", LogLevel::Error);
        return nullptr;
    }
    return Placed(prefab->Instantiate(*world, parent), name);
}
