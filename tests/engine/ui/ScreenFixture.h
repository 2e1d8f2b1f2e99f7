#pragma once
// A UI fixture with a software screen: the world's canvases drawn headless
// and the pixels read back.
#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>

#include "engine/render/RenderDevice.h"
#include "engine/ui/UIRenderer.h"
#include "engine/ui/UiFixture.h"

namespace velto_test {

struct ScreenFixture : UiFixture {
    ScreenFixture(int width, int height) : UiFixture(width, height), w(width), h(height) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        device = std::make_unique<engine::RenderDevice>(renderer);
    }
    ~ScreenFixture() {
        if (pixels) SDL_FreeSurface(pixels);
        device.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    ScreenFixture(const ScreenFixture&) = delete;
    ScreenFixture& operator=(const ScreenFixture&) = delete;

    // Draws the screen; `pixels` holds what it shows (RGBA, rows from the top).
    bool Render() {
        engine::UIRenderer::RenderScreen(*device, world);
        if (pixels) SDL_FreeSurface(pixels);
        pixels = device->ReadPixels();
        return pixels != nullptr;
    }
    // The RGBA bytes at (x, y) in pixels from the bottom-left.
    const uint8_t* At(int x, int y) const {
        return static_cast<const uint8_t*>(pixels->pixels) + (h - 1 - y) * pixels->pitch + x * 4;
    }

    const int w, h;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<engine::RenderDevice> device;
    SDL_Surface* pixels = nullptr;
};

}  // namespace velto_test
