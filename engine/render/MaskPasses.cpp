/*
 * Two per-pixel mask passes: one scales the destination's alpha by the source's, the other copies
 * only the revealed part of the source and clears the rest. Both bring the source to the
 * destination's size first, so one x and y index both images, and mark the destination modified
 * once written.
 */
#include "engine/render/MaskPasses.h"

#include <memory>

#include "engine/render/Material.h"

namespace engine::passes {
namespace {

// The source at the destination's size (a bilinear copy when they differ).
const Texture& Sized(const PassInput& in, std::shared_ptr<Texture>& hold) {
    if (in.source.width() == in.destination.width() && in.source.height() == in.destination.height())
        return in.source;
    hold = Texture::Create(in.destination.width(), in.destination.height());
    Copy({in.source, *hold, in.material, {}});
    return *hold;
}

}  // namespace

void MaskCut(const PassInput& in) {
    // Owns the resized copy, if one is made; it must outlive s, which points into its pixels.
    std::shared_ptr<Texture> hold;
    const ImageView s(Sized(in, hold)), d(in.destination);
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* sp = s.Row(y);
        uint8_t* dp = d.Row(y);
        for (int x = 0; x < d.width; ++x, sp += 4, dp += 4) {
            // Adding 127 rounds to nearest: alphas 200 and 100 give 20127 / 255 = 78.
            const unsigned a = (static_cast<unsigned>(dp[3]) * sp[3] + 127u) / 255u;
            dp[3] = static_cast<uint8_t>(a);
            if (a == 0) dp[0] = dp[1] = dp[2] = 0;
        }
    }
    in.destination.MarkModified();
}

void TextReveal(const PassInput& in) {
    std::shared_ptr<Texture> hold;
    const ImageView s(Sized(in, hold)), d(in.destination);
    const float line = in.material.GetFloat("_yShowLine", 1.0f);
    const float shown = in.material.GetFloat("_xShowOffset", 0.0f);
    const float top = in.material.GetFloat("_yShowOffset", 1.0f);
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* sp = s.Row(y);
        uint8_t* dp = d.Row(y);
        const float v = 1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(d.height);
        const bool above = v >= top, inLine = v >= line;
        for (int x = 0; x < d.width; ++x, sp += 4, dp += 4) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(d.width);
            const bool out = above || (inLine && u <= shown);
            for (int k = 0; k < 4; ++k) dp[k] = out ? sp[k] : 0;
        }
    }
    in.destination.MarkModified();
}

}  // namespace engine::passes
