#pragma once
// A headless screen for snapshot tests: the world drawn on a software
// renderer, read back, and pixels looked at by position from the
// bottom-left (the engine's screen coordinates).
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/render/RenderDevice.h"
#include "engine/ui/UIRenderer.h"

namespace velto_test {

struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
};

class ScreenSnapshot {
public:
    ScreenSnapshot(int width, int height) : w_(width), h_(height) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        device_ = std::make_unique<engine::RenderDevice>(renderer_);
    }
    ~ScreenSnapshot() {
        if (pixels_) SDL_FreeSurface(pixels_);
        device_.reset();
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    ScreenSnapshot(const ScreenSnapshot&) = delete;
    ScreenSnapshot& operator=(const ScreenSnapshot&) = delete;

    engine::RenderDevice& device() { return *device_; }

    // Draws the frame and reads it back; saved under the build folder when
    // a name is given, to look at when a test fails.
    void Render(const engine::World& world, const std::string& saveAs = {}) {
        engine::UIRenderer::RenderScreen(*device_, world);
        if (pixels_) SDL_FreeSurface(pixels_);
        pixels_ = device_->ReadPixels();
        ASSERT_NE(pixels_, nullptr);
        if (!saveAs.empty()) IMG_SavePNG(pixels_, (std::string(VELTO_BINARY_DIR) + "/" + saveAs).c_str());
    }
    // (x, y) in pixels from the bottom-left.
    Pixel At(int x, int y) const {
        if (!pixels_ || x < 0 || y < 0 || x >= w_ || y >= h_) return {};
        const auto* p = static_cast<const uint8_t*>(pixels_->pixels) + (h_ - 1 - y) * pixels_->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // How many pixels of [x0, x1) x [y0, y1) pass a test.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(Pixel)>& test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (test(At(x, y))) ++n;
        return n;
    }

private:
    int w_, h_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<engine::RenderDevice> device_;
    SDL_Surface* pixels_ = nullptr;
};

inline ::testing::AssertionResult Is(Pixel p, int r, int g, int b, int tolerance = 12) {
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel is (" << p.r << ", " << p.g << ", " << p.b << "), wanted (" << r
                                         << ", " << g << ", " << b << ")";
}

}  // namespace velto_test
