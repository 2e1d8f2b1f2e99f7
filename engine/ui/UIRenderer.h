#pragma once
// Turns the canvases of a world into drawing: batches of graphics in the
// order they draw (and, reversed, the order hits are tested), and the frame
// drawn on a render device with the scene's cameras.
//
// Masks: a RectMask2D, or a Mask without a graphic, clips what lies below
// it to its rectangle. A Mask with a graphic clips by what that graphic
// draws: everything below it is drawn into a temporary image of the mask's
// rectangle, the graphic is drawn alone into a second one (its coverage,
// run through its material's passes; a graphic that draws nothing covers
// its whole rectangle), the first is cut by the second (Hidden/MaskCut)
// and drawn back in its place. Hits are still tested against the rectangle.
//
// Order: screen-space-camera and world-space canvases draw with their
// camera's scene renderers, sorted together by sorting layer, sorting order
// and distance; overlay canvases draw after every camera, by sorting layer
// and order. A camera draws only objects on layers in its culling mask,
// canvases included, and only what it draws takes hits. Inside a canvas,
// graphics draw in hierarchy order (later siblings on top); a nested
// canvas with overrideSorting forms its own batch. Particles under an
// overlay canvas draw in that canvas's place, over what it drew before
// them and under any canvas sorted higher (their renderer's own order
// counts only in the cameras' sort).
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/Rect.h"

namespace engine {

class Camera;
class Canvas;
class Graphic;
class RenderDevice;
class Renderer;
class World;

struct UIDrawItem {
    Graphic* graphic = nullptr;
    float alpha = 1.0f;     // canvas groups above it
    bool clipped = false;   // rect masks above it
    Rect clip;              // screen pixels, y up
    bool visible = true;    // false for a mask's hidden graphic (still hit)
    int mask = -1;          // innermost graphic mask above it (UIBatch::masks)
};

// A Mask with a graphic: what lies below it is cut by that graphic.
struct UIMaskGroup {
    Graphic* graphic = nullptr;
    int parent = -1;  // the graphic mask above this one
};

struct UIBatch {
    Canvas* canvas = nullptr;  // the canvas that sorts it
    Canvas* root = nullptr;
    Camera* camera = nullptr;  // none: overlay
    int cameraRank = 0;        // position of the camera in drawing; overlay last
    int sortingLayer = 0, sortingOrder = 0;
    float distance = 0.0f;
    uint64_t sequence = 0;
    std::vector<UIDrawItem> items;
    std::vector<UIMaskGroup> masks;
    // Overlay renderers (particles) drawn as this batch, in its canvas's place.
    std::vector<const Renderer*> renderers;
};

class UIRenderer {
public:
    // Lays out every root canvas of the world (screen size, scalers, layout).
    static void UpdateCanvases(const World& world);
    // The batches in drawing order, bottom first. Also records each drawn
    // graphic's depth.
    static std::vector<UIBatch> CollectBatches(const World& world);
    // Screen-space triangles of a batch seen through a camera (none: overlay).
    // What a graphic mask cuts comes as one call drawing a temporary image,
    // held until the frame ends (EndFrame).
    static void BuildDrawCalls(const UIBatch& batch, const Camera* camera, std::vector<DrawCall>& out);
    // Gives the frame's masked images back to the pool (RenderScreen does).
    static void EndFrame();
    // Updates the canvases and draws the whole frame, first clearing it to
    // a colour unless told not to (when the caller clears).
    static void RenderScreen(RenderDevice& device, const World& world,
                             std::optional<Color> clear = Color::Black());
};

}  // namespace engine
