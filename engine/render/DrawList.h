#pragma once
// What the renderer draws: triangles in screen pixels (origin bottom-left,
// y up) with a texture and an optional clip rectangle, grouped into batches
// that are ordered by sorting layer, sorting order and distance.
#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Color.h"
#include "engine/render/Rect.h"
#include "engine/render/Texture.h"

namespace engine {

struct Vertex {
    glm::vec2 position{0.0f};  // screen pixels, y up
    Color color;
    glm::vec2 uv{0.0f};        // texture coordinates, v up
};

struct DrawCall {
    std::shared_ptr<Texture> texture;  // none: flat colour
    std::vector<Vertex> vertices;
    std::vector<int> indices;          // triangles
    bool clipped = false;
    Rect clip;                         // screen pixels, y up
    // Scene renderers: each triangle's distance in front of the camera, so
    // the triangles of every renderer can be drawn farthest first.
    std::vector<float> depths;
};

struct DrawBatch {
    int sortingLayer = 0;
    int sortingOrder = 0;
    float distance = 0.0f;   // from the camera; farther draws first
    uint64_t sequence = 0;   // ties: earlier draws first
    std::vector<DrawCall> calls;
};

// Orders batches for drawing: lower layer, lower order, farther, earlier first.
void SortBatches(std::vector<DrawBatch>& batches);

}  // namespace engine
