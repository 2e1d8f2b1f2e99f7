/*
 * Lists a world's active cameras in drawing order and converts points between world, viewport and
 * screen space. Screen conversions pass through viewport coordinates, which run from 0 to 1 across
 * the camera's pixelRect(); Projector() instead packs the same maths into a value for projecting
 * many points. The z of a converted point stays the distance along the camera's forward axis, so a
 * result can go straight into the opposite conversion. The transform's scale is cancelled both
 * ways, so it does not change what the camera sees.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Graphics.h"

namespace engine {
namespace {

// Depth first, parent before children; an inactive object drops its whole subtree.
void Collect(GameObject* o, std::vector<Camera*>& out) {
    if (!o->activeInHierarchy()) return;
    for (auto* c : o->GetComponents<Camera>())
        if (c->isActiveAndEnabled()) out.push_back(c);
    for (auto* ch : o->children()) Collect(ch, out);
}

}  // namespace

std::vector<Camera*> Camera::allCameras(const World& world) {
    std::vector<Camera*> out;
    for (auto* r : world.Roots()) Collect(r, out);
    // The sort must be stable: cameras of equal depth keep the hierarchy order Collect gave them.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

// Of several tagged cameras the one with the lowest depth wins. Each call walks the active
// hierarchy again, so keep the result when looping.
Camera* Camera::main(const World& world) {
    for (auto* c : allCameras(world))
        if (c->gameObject()->tag == "MainCamera") return c;
    return nullptr;
}

Camera* Camera::main() { return Engine::HasCurrent() ? main(Engine::Current().world()) : nullptr; }

Rect Camera::pixelRect() const {
    const float w = static_cast<float>(targetTexture ? targetTexture->width() : Input::screenWidth());
    const float h = static_cast<float>(targetTexture ? targetTexture->height() : Input::screenHeight());
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

float Camera::aspect() const {
    Rect p = pixelRect();
    return p.height > 0 ? p.width / p.height : 1.0f;
}

glm::vec3 Camera::forward() const { return transform()->rotation() * glm::vec3(0, 0, 1); }

// Distance matters only in perspective. Orthographic size 5 over 640 pixels gives 10 / 640 =
// 0.0156 units per pixel.
float Camera::WorldUnitsPerPixel(float distance) const {
    const float h = std::max(1.0f, pixelRect().height);
    if (orthographic) return 2.0f * orthographicSize / h;
    return 2.0f * distance * std::tan(glm::radians(fieldOfView) * 0.5f) / h;
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    const glm::vec3 v = glm::vec3(transform()->worldToLocalMatrix() * glm::vec4(world, 1.0f));
    // The local frame includes the camera's scale; distances should not.
    const glm::vec3 s = transform()->lossyScale();
    const glm::vec3 p = v * s;
    // In perspective the half height grows with z. Behind the camera it turns negative and mirrors
    // x and y, so callers must check the sign of the returned z.
    const float halfH = orthographic ? orthographicSize : std::tan(glm::radians(fieldOfView) * 0.5f) * p.z;
    const float halfW = halfH * aspect();
    if (halfH == 0.0f) return {0.5f, 0.5f, p.z};
    return {0.5f + p.x / (2.0f * halfW), 0.5f + p.y / (2.0f * halfH), p.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& vp) const {
    const float halfH = orthographic ? orthographicSize : std::tan(glm::radians(fieldOfView) * 0.5f) * vp.z;
    const float halfW = halfH * aspect();
    glm::vec3 p{(vp.x - 0.5f) * 2.0f * halfW, (vp.y - 0.5f) * 2.0f * halfH, vp.z};
    const glm::vec3 s = transform()->lossyScale();
    // localToWorldMatrix applies the scale again, so it is divided out first; an axis of zero
    // scale is left as it is.
    for (int i = 0; i < 3; ++i) p[i] = s[i] != 0.0f ? p[i] / s[i] : p[i];
    return glm::vec3(transform()->localToWorldMatrix() * glm::vec4(p, 1.0f));
}

ScreenProjector Camera::Projector() const {
    ScreenProjector p;
    const glm::vec3 s = transform()->lossyScale();
    p.worldToView = glm::scale(glm::mat4(1.0f), s) * transform()->worldToLocalMatrix();
    p.orthographic = orthographic;
    // In perspective this is only the tangent; ViewToScreen multiplies it by each point's z.
    p.halfH = orthographic ? orthographicSize : std::tan(glm::radians(fieldOfView) * 0.5f);
    p.aspect = aspect();
    p.pixels = pixelRect();
    return p;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec3 vp = WorldToViewportPoint(world);
    const Rect r = pixelRect();
    return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    const Rect r = pixelRect();
    // An empty viewport divides by 1 instead of 0.
    const float w = r.width > 0 ? r.width : 1.0f, h = r.height > 0 ? r.height : 1.0f;
    return ViewportToWorldPoint({(screen.x - r.x) / w, (screen.y - r.y) / h, screen.z});
}

// Joins two points under the same pixel, one unit apart in depth, so one method serves parallel
// orthographic rays and spreading perspective ones. The origin lies on the near plane.
Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
    const glm::vec3 a = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    const glm::vec3 b = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane + 1.0f});
    glm::vec3 d = b - a;
    const float len = glm::length(d);
    return {a, len > 0 ? d / len : forward()};
}

void Camera::Render() {
    if (!targetTexture || !Engine::HasCurrent()) return;
    RenderCameraToTexture(Engine::Current().world(), *this, *targetTexture, replacementShader.get());
}

// Uses the shader passed in and leaves replacementShader as it was; a null shader means no
// replacement for this render.
void Camera::RenderWithShader(std::shared_ptr<Shader> shader, const std::string&) {
    if (!targetTexture || !Engine::HasCurrent()) return;
    RenderCameraToTexture(Engine::Current().world(), *this, *targetTexture, shader.get());
}

void ImageEffect::OnRenderImage(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination) {
    Graphics::Blit(source, destination);
}

}  // namespace engine
