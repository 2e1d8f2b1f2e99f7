#pragma once
// A camera component: looks along its local +z with y up, perspective or
// orthographic, over a normalised viewport of the screen. Screen points are
// pixels from the bottom-left; their z is the distance along the camera's
// forward axis.
#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Color.h"
#include "engine/render/Rect.h"

namespace engine {

class World;

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    glm::vec3 GetPoint(float d) const { return origin + direction * d; }
};

enum class CameraClearFlags { SolidColor, Depth, Nothing };

// A camera's world-to-screen mapping taken once, for projecting many
// points in one frame (the camera must not move meanwhile). Same results
// as Camera::WorldToScreenPoint.
struct ScreenProjector {
    glm::mat4 worldToView{1.0f};  // local frame with the scale taken out
    bool orthographic = false;
    float halfH = 1.0f;           // orthographic: half the height; else tan(fov / 2)
    float aspect = 1.0f;
    Rect pixels;
    glm::vec3 ToScreen(const glm::vec3& world) const { return ViewToScreen(glm::vec3(worldToView * glm::vec4(world, 1.0f))); }
    // A point already in the camera's frame (worldToView applied).
    glm::vec3 ViewToScreen(const glm::vec3& p) const {
        const float hh = orthographic ? halfH : halfH * p.z;
        if (hh == 0.0f) return {pixels.x + 0.5f * pixels.width, pixels.y + 0.5f * pixels.height, p.z};
        const float hw = hh * aspect;
        return {pixels.x + (0.5f + p.x / (2.0f * hw)) * pixels.width,
                pixels.y + (0.5f + p.y / (2.0f * hh)) * pixels.height, p.z};
    }
};

class Camera : public Component {
public:
    bool orthographic = false;
    float orthographicSize = 5.0f;   // half the view height, world units
    float fieldOfView = 60.0f;       // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;              // cameras draw in increasing depth
    uint32_t cullingMask = 0xFFFFFFFFu;  // render layers it draws
    Rect rect{0, 0, 1, 1};           // normalised viewport
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};

    // The active camera tagged "MainCamera" of the current engine's world, or none.
    static Camera* main();
    static Camera* main(const World& world);
    // Active, enabled cameras in drawing order (depth, then hierarchy).
    static std::vector<Camera*> allCameras(const World& world);

    Rect pixelRect() const;
    float aspect() const;
    glm::vec3 forward() const;

    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    ScreenProjector Projector() const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
    Ray ScreenPointToRay(const glm::vec2& screen) const;
    // World units covered by one screen pixel at a distance in front.
    float WorldUnitsPerPixel(float distance) const;
    bool Draws(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1u; }
};

}  // namespace engine
