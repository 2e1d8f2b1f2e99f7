#pragma once
// CPU image passes: what a shader pass does to RGBA images. Drawing in this
// engine is fixed function, so every effect that changes pixels (blurs,
// outlines, cut-outs, masks) is a pass that reads a source image and writes
// (or blends into) a destination image, both RGBA32 textures. Passes run in
// the frame's draw (camera images, blits), so what they produce is in the
// frame and in the snapshot.
//
// Adding a pass (a guide mask, a text mask, ...):
//   1. Write a function `void MyPass(const PassInput& in)` that reads
//      in.source (ImageView / Sample*) and writes in.destination, reading
//      its settings from in.material (GetFloat, GetColor, GetVector, ...).
//      It owns its blending: a copy pass overwrites every destination
//      pixel, a blend pass combines with what is there.
//   2. Declare the shader in a RegisterBuiltInShaders-style list (see
//      Shader.cpp) or at start-up with Shader::Register: its name, its
//      properties with defaults, and its passes in order.
//   3. Run it with Graphics::Blit(source, destination, material, pass), or
//      as a camera's image effect.
//   4. List it in README.md's table of built-in shaders.
// Tap offsets and sample positions are in source pixels; positions name
// pixel centres at i + 0.5, samples are bilinear and clamped to the edge.
#include <cstdint>
#include <functional>
#include <span>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Texture.h"

namespace engine {

class Material;

// Direct access to a texture's RGBA32 pixels, rows top first.
struct ImageView {
    uint8_t* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;

    explicit ImageView(const Texture& t)
        : pixels(static_cast<uint8_t*>(t.surface()->pixels)), width(t.width()), height(t.height()),
          pitch(t.surface()->pitch) {}
    uint8_t* Row(int y) const { return pixels + static_cast<ptrdiff_t>(y) * pitch; }
    uint8_t* At(int x, int y) const { return Row(y) + x * 4; }
};

// A bilinear sample (0..255 per channel, as floats) at a position in pixels
// (x right, y down, pixel centres at i + 0.5), clamped to the edge.
glm::vec4 SampleBilinear(const ImageView& img, float x, float y);

struct PassInput {
    const Texture& source;
    Texture& destination;
    const Material& material;
    // Offsets of the taps in source pixels, for passes that take them
    // (Graphics::BlitMultiTap); empty: the pass's own.
    std::span<const glm::vec2> taps;
};

using ImagePassFn = std::function<void(const PassInput&)>;

// Passes of the built-in shaders (listed in README.md).
namespace passes {
// dest = source, scaled bilinearly to the destination's size.
void Copy(const PassInput& in);
// The 7-tap Gaussian of the scene blur, vertical (0) and horizontal (1);
// tap k of -3..3 sits at k x "_blurSize" source pixels.
void GaussianVertical(const PassInput& in);
void GaussianHorizontal(const PassInput& in);
// The mean of the taps (two for the outline's cone blur, four by default).
void MultiTap(const PassInput& in);
// Four taps at (+-"_Offset", +-"_Offset").
void FourTap(const PassInput& in);
// Every covered pixel of the source (alpha > 0) becomes "_Color" with the
// source's alpha; the rest clear. The flat outline shaders.
void FlatColor(const PassInput& in);
// The tutorial overlay: source x "_Color" outside the rectangle
// ("_xMinClip".."_xMaxClip", "_yMinClip".."_yMaxClip", 0..1 from the left
// and bottom edges), clear inside it.
void GuideMask(const PassInput& in);
// Cuts the source's silhouette out of the destination: dest *= 1 - src.a.
void Cutoff(const PassInput& in);
// Adds the source to the destination: dest.rgb += src.rgb * "_Intensity"
// (the blurred ring's colour already fades with its coverage).
void Composite(const PassInput& in);
}  // namespace passes

// The 7 weights of the Gaussian passes (they sum to 1).
std::span<const float, 7> GaussianWeights();

}  // namespace engine
