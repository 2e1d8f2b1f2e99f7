/*
 * Reads the screen's pixels through the platform and copies a clipped rectangle of them into the
 * surface of a given texture. Each failure returns the texture untouched and is logged once per
 * component and message.
 */
#include "host/effects/ScreenShot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/platform/Platform.h"
#include "host/base/DebugInfo.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

std::shared_ptr<engine::Texture> ScreenShot::CaptureScreenshot2(const std::shared_ptr<engine::Texture>& texture,
                                                                engine::Rect rect) {
    // The set accepts a text only the first time, so a capture failing on each frame does not
    // flood the log.
    auto once = [&](const std::string& what) {
        if (logged_.insert(what).second) DebugInfo::Log("ScreenShot: " + what, LogLevel::Error);
    };
    if (!texture) {
        once("no texture to capture into");
        return texture;
    }
    engine::Platform* platform = engine::Platform::Current();
    if (!platform) {
        once("no screen to read");
        return texture;
    }
    std::string why;
    const std::vector<uint8_t> px = platform->ReadPixels(&why);  // draws a skipped frame first
    const int sw = platform->width(), sh = platform->height();
    // Four bytes per pixel are expected; an empty or short buffer stops here, before the copy
    // could read past its end.
    if (px.size() != static_cast<size_t>(sw) * sh * 4) {
        once("cannot read the screen: " + why);
        return texture;
    }
    // The rectangle within the screen, and what of it fits the texture.
    const int x0 = std::max(0, static_cast<int>(std::floor(rect.xMin())));
    // Floor and ceil keep partly covered pixels: y from 10.2 to 19.5 becomes 10 to 20, ten rows.
    const int y0 = std::max(0, static_cast<int>(std::floor(rect.yMin())));
    const int x1 = std::min(sw, static_cast<int>(std::ceil(rect.xMax())));
    const int y1 = std::min(sh, static_cast<int>(std::ceil(rect.yMax())));
    const int w = std::min(x1 - x0, texture->width()), h = std::min(y1 - y0, texture->height());
    // A rectangle wholly off the screen leaves nothing to copy.
    if (w <= 0 || h <= 0) return texture;
    SDL_Surface* s = texture->surface();
    // Rows count upwards while the buffers start at the top: on a screen 720 high with y0 0, row 0
    // reads screen row 719.
    for (int row = 0; row < h; ++row) {
        // Row `row` from the bottom of the rectangle and of the texture.
        const int screenRow = sh - 1 - (y0 + row);
        const int texRow = s->h - 1 - row;
        // Surface rows are stepped by pitch, since they may be padded; the screen's rows are
        // packed at four bytes a pixel.
        std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(texRow) * s->pitch,
                    px.data() + (static_cast<size_t>(screenRow) * sw + x0) * 4, static_cast<size_t>(w) * 4);
    }
    texture->MarkModified();  // applied: renderers upload it again
    return texture;
}
