#pragma once
// The root of a user-interface tree. A root canvas (one with no canvas
// above it) sizes its own rectangle to the screen: in screen-space overlay
// its world space is screen pixels and it draws over everything; in
// screen-space camera it sits at planeDistance in front of its camera and
// fills the view; in world space it is placed like any object and drawn by
// cameras that see its layer. Canvases draw in sorting layer, then sorting
// order; a nested canvas sorts on its own only with overrideSorting.
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class RectTransform;
class World;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public UIBehaviour {
public:
    std::string_view typeName() const override { return "Canvas"; }

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    float planeDistance = 100.0f;
    int sortingOrder = 0;
    int sortingLayerID = 0;
    bool overrideSorting = false;
    // Screen pixels per canvas unit; set by a canvas scaler when present.
    float scaleFactor = 1.0f;
    float referencePixelsPerUnit = 100.0f;

    void Awake() override;

    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // The canvas whose sorting this one's graphics draw with: itself when
    // root or overriding, else the next such canvas above.
    Canvas* sortingCanvas();
    RectTransform* rectTransform() const;
    // The camera events and conversions go through: none for overlay (and
    // for camera mode without a camera), the world camera, or for world
    // space without one the main camera.
    Camera* eventCamera() const;
    // How the root's render mode is actually drawn (camera mode without a
    // camera draws as an overlay).
    RenderMode effectiveRenderMode() const;

    // Places and sizes a root canvas for the screen (no-op otherwise).
    void UpdateRootRect();
    // Layout and rectangle update of this canvas's tree (root canvases).
    void UpdateCanvas();
    // Every root canvas of the world.
    static void ForceUpdateCanvases();

    void LateUpdate() override;
};

// Finds the nearest enabled canvas at or above an object.
Canvas* FindCanvas(const GameObject* go);
// The active root canvases of a world, in hierarchy order.
std::vector<Canvas*> RootCanvases(const World& world);

}  // namespace engine
