#pragma once
// Small generated pictures for content (sprites of the demo's panels): a
// disc, a ring with a gap, or a coin seen turning, in one colour on a clear
// ground, smoothed at their edges.
#include <string>

#include "engine/bundle/ImageCodec.h"

namespace velto::pack {

struct PictureSpec {
    enum class Shape { Disc, Ring, Coin };
    Shape shape = Shape::Disc;
    int width = 32, height = 32;
    unsigned char rgba[4] = {255, 255, 255, 255};
    // How far round the picture is turned, in turns (0 to 1): the ring's gap
    // starts there; the coin shows its face that far through a spin.
    double turn = 0.0;
};

// False with a reason for a size outside 1..4096 or a turn outside 0..1.
bool DrawPicture(const PictureSpec& spec, engine::Bitmap& out, std::string* error = nullptr);
// "disc", "ring" or "coin".
bool ParseShape(const std::string& name, PictureSpec::Shape& out);

}  // namespace velto::pack
