#pragma once
// The SDL2 platform backend: video, audio device, events and the frame's
// drawing surface.
//
// Headless by default: the offscreen video driver (dummy where offscreen is
// not built in) and the dummy audio driver, so runs need no screen or sound
// card. With `window` a real window opens and the mouse acts as finger 0.
//
// Drawing goes through one SDL software renderer. Each frame, in the engine's
// Render phase, the platform clears the frame, runs the draw hooks (lowest
// order first, then in the order added) and presents. The presented frame
// stays readable until the next frame's clear, which is what snapshots read.
//
// Drawing on demand (headless runs): a frame nobody looks at is not drawn.
// A frame is drawn when a window shows it, when it is requested for this
// frame (RequestFrame), while a frame reader is registered (anything that
// reads earlier frames: a blur chain, an image rendered into and kept), and
// on the frame a Run ends with. Reading pixels of a frame that was skipped
// draws it first. Layout, tweens, scripts and input run every frame anyway.
//
// SDL is process-wide, so one Platform lives at a time.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

namespace engine {

class Engine;

struct PlatformOptions {
    bool window = false;  // a real window instead of the offscreen surface
    int width = 1136;     // screen size in pixels
    int height = 640;
    std::string title = "velto";
};

class Platform {
public:
    // Starts SDL and attaches to the engine: events are turned into
    // engine::Input at the start of each frame (mouse and touches; window
    // close quits; focus changes reach components), and the frame is drawn
    // and presented in Phase::Render. Throws std::runtime_error with the
    // reason when SDL cannot start.
    explicit Platform(Engine& engine, PlatformOptions options = {});
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // The live platform, or null.
    static Platform* Current();

    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    int width() const { return options_.width; }
    int height() const { return options_.height; }
    bool headless() const { return !options_.window; }
    const std::string& videoDriver() const { return videoDriver_; }
    const std::string& audioDriver() const { return audioDriver_; }

    // Drawing for the frame, between the clear and the present. Returns an id.
    int AddDrawHook(std::function<void(SDL_Renderer*)> draw, int order = 0);
    void RemoveDrawHook(int id);
    void SetClearColor(SDL_Color color) { clear_ = color; }

    // What the Render phase runs: clear, draw hooks, Present (skipped when
    // drawing on demand and nobody looks at this frame).
    void RenderFrame();
    void SetDrawOnDemand(bool onDemand) { onDemand_ = onDemand; }
    bool drawOnDemand() const { return onDemand_; }
    void RequestFrame() { frameRequested_ = true; }
    int AddFrameReader() { return ++readers_; }
    void RemoveFrameReader() { if (readers_ > 0) --readers_; }
    uint64_t framesDrawn() const { return framesDrawn_; }
    void Present();
    // Turns pending SDL events into engine::Input and engine calls (run each frame).
    void PollEvents();

    // The presented frame as RGBA bytes, rows top to bottom (width*height*4).
    std::vector<uint8_t> ReadPixels(std::string* error = nullptr);
    // Writes the presented frame as a PNG, replacing `file` atomically.
    bool SaveSnapshot(const std::filesystem::path& file, std::string* error = nullptr);

private:
    void DrawNow();
    void HandleEvent(const SDL_Event& e);
    int FingerSlot(SDL_FingerID id, bool allocate);

    Engine& engine_;
    PlatformOptions options_;
    std::string videoDriver_, audioDriver_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Color clear_{0, 0, 0, 255};
    struct DrawHook { int id; int order; std::function<void(SDL_Renderer*)> draw; };
    std::vector<DrawHook> draws_;
    int nextDraw_ = 1;
    std::vector<int> engineHooks_;
    bool onDemand_ = false;
    bool frameRequested_ = false;
    bool frameSkipped_ = false;  // the latest frame was not drawn
    int readers_ = 0;
    uint64_t framesDrawn_ = 0;
    int inputSource_ = 0;
    bool focused_ = true;
    bool mouseHeld_ = false;
    struct Finger { bool used = false; SDL_FingerID id = 0; };
    std::vector<Finger> fingers_;  // index = engine finger id
};

}  // namespace engine
