#include "host/net/HelperTool.h"

#include <filesystem>
#include <system_error>

#include <glm/gtc/epsilon.hpp>

#include "engine/files/SafePath.h"
#include "host/base/DebugInfo.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

bool HelperTool::CreateFolder(const std::string& baseDir, std::string_view destFilePath) {
    if (!engine::IsSafeRelativePath(destFilePath)) {
        DebugInfo::Log("HelperTool.CreateFolder: refused unsafe path \"" + std::string(destFilePath) + "\"", LogLevel::Error);
        return false;
    }
    for (size_t pos = destFilePath.find('/'); pos != std::string_view::npos; pos = destFilePath.find('/', pos + 1)) {
        std::filesystem::path folder = std::filesystem::path(baseDir) / std::string(destFilePath.substr(0, pos));
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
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
    const glm::vec3 worldPosition = t->position();
    const glm::quat worldRotation = t->rotation();
    obj->SetParent(parent, true);
    constexpr float kEpsilon = 1e-5f;
    t->localPosition = glm::all(glm::epsilonEqual(position, glm::vec3(0.0f), kEpsilon)) ? worldPosition : position;
    // "No rotation" is the Euler angles of the all-zero quaternion, which are
    // those of the identity too.
    glm::quat zero;
    zero.x = zero.y = zero.z = zero.w = 0.0f;
    bool noRotation = glm::all(glm::epsilonEqual(glm::eulerAngles(rotation), glm::eulerAngles(zero), kEpsilon));
    t->localRotation = noRotation ? worldRotation : rotation;
}

void HelperTool::DestroyChildren(engine::GameObject* parent) {
    if (!parent || parent->IsDestroyed()) return;
    auto children = parent->children();  // a copy: destruction may edit the list
    for (auto* child : children) parent->world()->Destroy(child);
}
