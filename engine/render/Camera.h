#pragma once
// A camera component: looks along its local +z with y up, perspective or
// orthographic, over a normalised viewport of the screen. Screen points are
// pixels from the bottom-left; their z is the distance along the camera's
// forward axis.
#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Color.h"
#include "engine/render/Rect.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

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

    // Rendering into an image: an enabled camera with a target draws into
    // it every frame instead of the screen (its viewport is then a part of
    // the target); a disabled one draws only when Render() is called. A
    // replacement shader draws every renderer the camera sees through the
    // shader's first pass (a flat silhouette, for instance) on a clear
    // background.
    std::shared_ptr<Texture> targetTexture;
    std::shared_ptr<Shader> replacementShader;
    std::string replacementTag;
    // Renders now into targetTexture; nothing without a target.
    void Render();
    // Render() with a replacement shader for this one render (empty tag:
    // every renderer).
    void RenderWithShader(std::shared_ptr<Shader> shader, const std::string& tag);
    void SetReplacementShader(std::shared_ptr<Shader> shader, const std::string& tag) {
        replacementShader = std::move(shader);
        replacementTag = tag;
    }
    void ResetReplacementShader() { replacementShader.reset(); replacementTag.clear(); }
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }
};

// A camera's picture of the world's scene renderers (those on layers in its
// culling mask) drawn into an image, through a replacement shader when one
// is given.
void RenderCameraToTexture(const World& world, const Camera& camera, Texture& target, const Shader* replacement);

// Components on a camera's object that take part in its image: before the
// camera draws (OnPreRender), and after, with the camera's image as source
// and where the result goes as destination (OnRenderImage). Several chain
// in component order, each one's destination the next one's source; the
// last destination is what the frame shows.
class ImageEffect : public Component {
public:
    virtual void OnPreRender() {}
    // The default passes the image through.
    virtual void OnRenderImage(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination);
    // False for effects that only use OnPreRender: the camera's image is
    // then not read back for them.
    virtual bool usesImage() const { return true; }
};

}  // namespace engine
