#pragma once
// Offscreen images: RGBA textures that cameras render into and image
// passes read and write, and the pool of temporary ones that a frame's
// effect chain takes and gives back. The pool keeps released images by
// size, format and depth buffer, and hands the same image out again for
// the same key, so a blur chain allocates nothing after its first frame.
// Images nobody took for kIdleFrames pool frames (EndFrame) are freed.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

enum class RenderTextureFormat { ARGB32, Default };
enum class FilterMode { Point, Bilinear };

struct RenderTextureDesc {
    int width = 1, height = 1;
    int depthBits = 0;  // 0, 16 or 24: kept as a property, drawing has no depth test
    RenderTextureFormat format = RenderTextureFormat::ARGB32;
    bool operator==(const RenderTextureDesc&) const = default;
};

class RenderTexture {
public:
    // A pool image of that size (sizes below 1 become 1: a 0-wide request
    // still gets a 1x1 image) and format. Its pixels are what the last user
    // left; passes overwrite them.
    static std::shared_ptr<Texture> GetTemporary(int width, int height, int depthBits = 0,
                                                 RenderTextureFormat format = RenderTextureFormat::ARGB32);
    static std::shared_ptr<Texture> GetTemporary(const RenderTextureDesc& desc);
    // Gives a pool image back. Images the pool did not hand out, or gave
    // back already, are ignored (logged), so a double release is harmless.
    static void ReleaseTemporary(const std::shared_ptr<Texture>& image);
    // The description a pool image was made with; false for other textures.
    static bool Describe(const Texture& image, RenderTextureDesc& out);
    // One frame of the pool's clock: frees images idle for kIdleFrames.
    static void EndFrame();
    // Frees every image not taken (teardown, tests).
    static void ReleaseAll();
    static size_t takenCount();
    static size_t freeCount();
    static constexpr int kIdleFrames = 60;

    // A kept offscreen image (a camera's target), not from the pool.
    static std::shared_ptr<Texture> Create(int width, int height, int depthBits = 0,
                                           RenderTextureFormat format = RenderTextureFormat::ARGB32);
};

}  // namespace engine
