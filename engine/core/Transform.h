#pragma once
// Position, rotation and scale of a scene object, local to its parent and in
// the world. Parenting itself lives on GameObject; this reads it.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>

#include "engine/core/Component.h"

namespace engine {

class Transform : public Component {
public:
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    Transform* parent() const;
    // Parents this transform's object; keeps the world placement when asked.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* GetChild(int index) const;
    // Child by relative path "A/B/C" (inactive objects included), or none.
    Transform* Find(std::string_view path) const;

    glm::mat4 localMatrix() const;
    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;

    glm::vec3 position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& world);
    glm::vec3 lossyScale() const;
    // Euler angles in degrees, as scripts use them.
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);

    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    void Translate(const glm::vec3& delta, bool worldSpace = false);
    void Rotate(const glm::vec3& eulerDegrees);

    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
};

}  // namespace engine
