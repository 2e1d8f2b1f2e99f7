/*
 * Computes an object's placement from its local position, rotation and scale. World values are
 * worked out by walking up the parent chain at every call; nothing is cached, so a change to a
 * parent shows in its children at the next read. World setters convert the value into the parent's
 * space and store it as local. Hierarchy calls go through the owning GameObject; without one they
 * return null or zero, or do nothing.
 */
#include "engine/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

Transform* Transform::parent() const {
    auto* go = gameObject();
    return go && go->parent() ? go->parent()->transform() : nullptr;
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (auto* go = gameObject()) go->SetParent(p ? p->gameObject() : nullptr, worldPositionStays);
}

int Transform::childCount() const {
    auto* go = gameObject();
    return go ? static_cast<int>(go->children().size()) : 0;
}

Transform* Transform::GetChild(int index) const {
    auto* go = gameObject();
    if (!go || index < 0 || index >= static_cast<int>(go->children().size())) return nullptr;
    return go->children()[static_cast<size_t>(index)]->transform();
}

Transform* Transform::Find(std::string_view path) const {
    auto* go = gameObject();
    auto* found = go ? go->Find(path) : nullptr;
    return found ? found->transform() : nullptr;
}

// The product is translation * rotation * scale, so a point is scaled first, then rotated, then
// moved.
glm::mat4 Transform::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition);
    m *= glm::mat4_cast(localRotation);
    m = glm::scale(m, localScale);
    return m;
}

glm::mat4 Transform::localToWorldMatrix() const {
    auto* p = parent();
    return p ? p->localToWorldMatrix() * localMatrix() : localMatrix();
}

// The inverse exists only while no scale on the chain, this one included, has a zero component.
glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

glm::vec3 Transform::position() const {
    auto* p = parent();
    return p ? glm::vec3(p->localToWorldMatrix() * glm::vec4(localPosition, 1.0f)) : localPosition;
}

void Transform::SetPosition(const glm::vec3& world) {
    auto* p = parent();
    localPosition = p ? glm::vec3(p->worldToLocalMatrix() * glm::vec4(world, 1.0f)) : world;
}

glm::quat Transform::rotation() const {
    auto* p = parent();
    return p ? p->rotation() * localRotation : localRotation;
}

// Solves parent * local = world, so the parent's inverse goes on the left.
void Transform::SetRotation(const glm::quat& world) {
    auto* p = parent();
    localRotation = p ? glm::inverse(p->rotation()) * world : world;
}

// Scales multiply axis by axis without regard to rotation, so the result is approximate for a
// rotated child of an unevenly scaled parent.
glm::vec3 Transform::lossyScale() const {
    auto* p = parent();
    return p ? p->lossyScale() * localScale : localScale;
}

glm::vec3 Transform::localEulerAngles() const { return glm::degrees(glm::eulerAngles(localRotation)); }
void Transform::SetLocalEulerAngles(const glm::vec3& d) { localRotation = glm::quat(glm::radians(d)); }
glm::vec3 Transform::eulerAngles() const { return glm::degrees(glm::eulerAngles(rotation())); }
void Transform::SetEulerAngles(const glm::vec3& d) { SetRotation(glm::quat(glm::radians(d))); }

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

// In local mode delta is turned by the world rotation but not scaled: after a 90 degree turn about
// y, (0, 0, 1) moves the object by (1, 0, 0) in the world.
void Transform::Translate(const glm::vec3& delta, bool worldSpace) {
    if (worldSpace) SetPosition(position() + delta);
    else SetPosition(position() + rotation() * delta);
}

void Transform::Rotate(const glm::vec3& eulerDegrees) {
    // Multiplying on the right turns about the object's own axes.
    localRotation = localRotation * glm::quat(glm::radians(eulerDegrees));
}

int Transform::GetSiblingIndex() const {
    auto* go = gameObject();
    if (!go || !go->parent()) return 0;
    auto& s = go->parent()->children_;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == go) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto* go = gameObject();
    if (!go || !go->parent()) return;
    auto& s = go->parent()->children_;
    int cur = GetSiblingIndex();
    // Removal comes first, so index counts places among the remaining siblings: moving A to 2 in
    // [A, B, C] leaves [B, C] and gives [B, C, A].
    s.erase(s.begin() + cur);
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, go);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

}  // namespace engine
