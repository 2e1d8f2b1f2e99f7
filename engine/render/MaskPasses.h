#pragma once
// Image passes of the UI masks (ImagePass.h gives the mechanism). A mask
// with a graphic draws what lies below it into an image of its rectangle,
// draws its own graphic into a second image of the same size (its
// coverage, through the graphic material's passes) and cuts the first by
// the second before drawing it back.
#include "engine/render/ImagePass.h"

namespace engine::passes {

// The cut: dest.a *= src.a (the source is the coverage, at the
// destination's size). Colours stay; what the coverage leaves out clears.
void MaskCut(const PassInput& in);

// The typewriter reveal of "Custom/TextMask": the source's coverage kept
// where the text is already out, cleared elsewhere. With u, v the pixel's
// place in the image (0 at the left and bottom edges, 1 at the right and
// top), a pixel is out when v >= "_yShowOffset" (the lines above the
// current one), or when v >= "_yShowLine" and u <= "_xShowOffset" (the
// revealed part of the current line). The reset values (1, 0, 1) hide
// everything.
void TextReveal(const PassInput& in);

}  // namespace engine::passes
