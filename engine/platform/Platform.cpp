/*
 * Connects the engine to SDL: it starts video and audio, owns a window with a software renderer,
 * turns SDL events into engine input and draws frames through ordered hooks. The constructor adds
 * PollEvents as an input source and RenderFrame as a render-phase hook; the destructor takes both
 * off before it frees what they use. A frame may be skipped when drawing is on demand, and
 * ReadPixels then draws it late, which SaveSnapshot builds on. A process holds one started
 * platform at a time, kept in g_platform.
 */
#include "engine/platform/Platform.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/files/AtomicFile.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

// Set only after the window and renderer exist, so a failed start leaves it null and another
// attempt is possible.
Platform* g_platform = nullptr;

// Tells whether SDL was built with the driver, not whether it can start here; StartVideo finds
// that out by trying.
bool DriverBuiltIn(const char* name) {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
        if (std::strcmp(SDL_GetVideoDriver(i), name) == 0) return true;
    return false;
}

std::string SdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

// Starts video on the first driver that works; the hint (at override
// priority) wins over an SDL_VIDEODRIVER left in the environment.
bool StartVideo(const std::vector<const char*>& drivers, std::string& error) {
    for (const char* d : drivers) {
        // A null entry sets no hint and leaves the choice to SDL.
        if (d) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, d, SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
        // Each failure overwrites the one before, so the caller sees the reason of the last driver
        // tried.
        error = SdlError(d ? d : "video");
    }
    SDL_Quit();
    return false;
}

// An SDL stream that grows a byte vector, so a PNG is encoded in memory and
// then written through the atomic file helper.
struct MemoryStream {
    std::vector<uint8_t>* bytes;
    size_t pos = 0;
};

// The stream keeps a pointer to ms, so ms and its vector must outlive it. Closing frees the SDL
// handle only; the bytes stay with the caller.
SDL_RWops* OpenMemoryWriter(MemoryStream& ms) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->hidden.unknown.data1 = &ms;
    rw->size = [](SDL_RWops* c) -> Sint64 {
        return Sint64(static_cast<MemoryStream*>(c->hidden.unknown.data1)->bytes->size());
    };
    rw->seek = [](SDL_RWops* c, Sint64 off, int whence) -> Sint64 {
        auto* m = static_cast<MemoryStream*>(c->hidden.unknown.data1);
        Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? Sint64(m->pos) : Sint64(m->bytes->size());
        // SDL_SetError returns -1, which is also the failure value of a seek.
        if (base + off < 0) return SDL_SetError("seek before start");
        // The position may go past the end; nothing grows until the next write.
        m->pos = size_t(base + off);
        return Sint64(m->pos);
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* c, const void* p, size_t size, size_t n) -> size_t {
        auto* m = static_cast<MemoryStream*>(c->hidden.unknown.data1);
        const size_t len = size * n;
        // With 10 bytes held, a seek to 12 and a write of 4 resize to 16, and bytes 10 and 11 are
        // zero. A write inside the existing data overwrites it without changing the size.
        if (m->bytes->size() < m->pos + len) m->bytes->resize(m->pos + len);
        std::memcpy(m->bytes->data() + m->pos, p, len);
        m->pos += len;
        // SDL counts whole objects here, not bytes.
        return n;
    };
    rw->close = [](SDL_RWops* c) -> int {
        SDL_FreeRW(c);
        return 0;
    };
    return rw;
}

// SDL numbers the middle button before the right one, so the values can't be had by subtracting 1.
// Other buttons give -1, which HandleEvent drops.
int MouseButton(Uint8 sdl) {
    switch (sdl) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

}  // namespace

// Throws when no platform can be had. The destructor doesn't run for a constructor that throws, so
// each failure after SDL has started must shut it down here or in StartVideo.
Platform::Platform(Engine& engine, PlatformOptions options) : engine_(engine), options_(std::move(options)) {
    if (g_platform) throw std::runtime_error("platform: already started in this process");
    if (options_.width <= 0 || options_.height <= 0) throw std::runtime_error("platform: bad screen size");

    std::string error;
    std::vector<const char*> drivers;
    if (options_.window) drivers = {nullptr};  // SDL's own choice (x11, wayland, ...)
    else if (DriverBuiltIn("offscreen")) drivers = {"offscreen", "dummy"};
    else drivers = {"dummy"};
    if (!StartVideo(drivers, error)) throw std::runtime_error("platform: cannot start video (" + error + ")");
    // SDL may answer null, which a std::string can't be built from.
    videoDriver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";

    // No sound card is no reason to fail: fall back to the dummy device.
    if (!options_.window) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogWarning(SdlError("platform: audio unavailable, using the dummy driver"));
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        // A second failure is only logged; the driver name then stays empty and the start goes on
        // without sound.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) LogWarning(SdlError("platform: no audio"));
    }
    audioDriver_ = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";

    // Drawing is in software: keep the window's surface in memory too, rather
    // than letting SDL stand up a GPU renderer (and its drivers) to hold it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const Uint32 flags = options_.window ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options_.width, options_.height, flags);
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        // The message is taken before the cleanup, as later SDL calls may change the error text.
        error = SdlError(window_ ? "renderer" : "window");
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
        throw std::runtime_error("platform: cannot create the " + error);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    g_platform = this;
    Input::SetScreenSize(options_.width, options_.height);
    // The ids are kept because the destructor needs them to detach from the engine.
    engineHooks_.push_back(Input::Attach(engine_));
    inputSource_ = Input::AddSource([this] { PollEvents(); });
    engineHooks_.push_back(engine_.AddHook(Phase::Render, [this] { RenderFrame(); }));
    LogInfo("platform: " + std::to_string(options_.width) + "x" + std::to_string(options_.height) + " on " +
            videoDriver_ + " video, " + (audioDriver_.empty() ? "no" : audioDriver_) + " audio");
}

Platform::~Platform() {
    // The render hook and the input source capture this, so they go first, while the renderer is
    // still there. The renderer then goes before the window it draws to.
    for (int id : engineHooks_) engine_.RemoveHook(id);
    Input::RemoveSource(inputSource_);
    Input::Reset();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
    g_platform = nullptr;
}

Platform* Platform::Current() { return g_platform; }

int Platform::AddDrawHook(std::function<void(SDL_Renderer*)> draw, int order) {
    const int id = nextDraw_++;
    // Stable: after every hook of a lower or equal order.
    auto at = std::upper_bound(draws_.begin(), draws_.end(), order,
                               [](int o, const DrawHook& h) { return o < h.order; });
    draws_.insert(at, {id, order, std::move(draw)});
    return id;
}

void Platform::RemoveDrawHook(int id) {
    std::erase_if(draws_, [id](const DrawHook& h) { return h.id == id; });
}

void Platform::RenderFrame() {
    // On demand, a frame is drawn only if someone can see or read it: a real window, a request, an
    // active reader or the run's last frame.
    const bool seen = !onDemand_ || options_.window || frameRequested_ || readers_ > 0 || engine_.EndsAfterThisFrame();
    // A request counts for one frame and must be made again for the next.
    frameRequested_ = false;
    if (!seen) {
        // Remembered so that ReadPixels can make up for the missing drawing.
        frameSkipped_ = true;
        return;
    }
    DrawNow();
}

void Platform::DrawNow() {
    frameSkipped_ = false;
    ++framesDrawn_;
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, clear_.r, clear_.g, clear_.b, clear_.a);
    SDL_RenderClear(renderer_);
    // A hook may remove hooks (its own included) while drawing: run a copy.
    auto draws = draws_;
    // A hook removed by an earlier one is still called in this frame, so what it captures has to
    // live until the loop ends.
    for (auto& h : draws) h.draw(renderer_);
    Present();
}

void Platform::Present() {
    // A hook may have left a texture as the target; presenting needs the window's own.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderPresent(renderer_);
}

void Platform::PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
}

// Maps SDL's arbitrary finger ids to small stable slots, the lowest free one first. With fingers
// in slots 0 and 1, lifting the first frees 0 for the next finger while the other stays 1. Without
// allocate an unknown id gives -1.
int Platform::FingerSlot(SDL_FingerID id, bool allocate) {
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i].used && fingers_[i].id == id) return int(i);
    if (!allocate) return -1;
    // Finger 0 is the mouse's while its primary button is held.
    if (fingers_.empty()) fingers_.push_back({});
    // If the mouse is held and no finger is known, slot 0 stays unused and the finger is appended
    // as slot 1.
    for (size_t i = mouseHeld_ ? 1 : 0; i < fingers_.size(); ++i)
        if (!fingers_[i].used) {
            fingers_[i] = {true, id};
            return int(i);
        }
    fingers_.push_back({true, id});
    return int(fingers_.size() - 1);
}

void Platform::HandleEvent(const SDL_Event& e) {
    // Window pixels (y down) to screen pixels (y up).
    const float h = float(options_.height);
    // The extra 1 maps the pixel rows onto each other: at height 720, row 0 becomes 719 and row
    // 719 becomes 0.
    auto screen = [&](float x, float y) { return glm::vec2(x, h - 1.0f - y); };
    switch (e.type) {
        case SDL_QUIT: engine_.Quit(); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) engine_.Quit();
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                const bool focus = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                // Only a change is passed on, so repeated events of the same kind don't reach the
                // engine.
                if (focus != focused_) {
                    focused_ = focus;
                    engine_.SetFocus(focus);
                }
            }
            break;
        // Mouse events SDL makes from touches are skipped: the finger events carry them.
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID) Input::InjectMouseMove(screen(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int b = MouseButton(e.button.button);
            if (e.button.which == SDL_TOUCH_MOUSEID || b < 0) break;
            Input::InjectMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN, screen(float(e.button.x), float(e.button.y)));
            // FingerSlot reads this to keep a new finger off slot 0 while the button is down.
            if (b == 0) mouseHeld_ = e.type == SDL_MOUSEBUTTONDOWN;
            break;
        }
        // Typing, for text fields: characters as text, and the two edit keys.
        case SDL_TEXTINPUT: Input::InjectText(e.text.text); break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_BACKSPACE) Input::InjectText("\b");
            else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) Input::InjectText("\n");
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which != SDL_TOUCH_MOUSEID) {
                // SDL reports opposite signs when scrolling is flipped; turning them back gives
                // one direction for both settings.
                const float notches = float(e.wheel.y) * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
                if (notches != 0.0f) Input::InjectMouseWheel(notches);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Only a finger going down may take a slot. A move or lift of an unknown finger gets
            // -1 and is ignored.
            const int slot = FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (slot < 0) break;
            // Finger positions come as fractions of the window, so x 0.5 at width 1280 is pixel
            // 640.
            const glm::vec2 pos = screen(e.tfinger.x * float(options_.width), e.tfinger.y * h);
            const TouchPhase phase = e.type == SDL_FINGERDOWN   ? TouchPhase::Began
                                     : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                              : TouchPhase::Moved;
            Input::InjectTouch(slot, phase, pos);
            // Freed only after the end has been reported under this slot. The entry stays in the
            // vector, since erasing it would shift the slots of the other fingers.
            if (e.type == SDL_FINGERUP) fingers_[size_t(slot)].used = false;
            break;
        }
        default: break;
    }
}

// Returns four bytes a pixel in the order R, G, B, A, rows from the top down without padding. An
// empty vector means failure, as the constructor rules out a screen without pixels.
std::vector<uint8_t> Platform::ReadPixels(std::string* error) {
    // The last frame was never drawn, so the renderer would still hold an older picture.
    if (frameSkipped_) DrawNow();
    std::vector<uint8_t> px(size_t(options_.width) * size_t(options_.height) * 4);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), options_.width * 4) != 0) {
        if (error) *error = SdlError("read pixels");
        return {};
    }
    return px;
}

bool Platform::SaveSnapshot(const std::filesystem::path& file, std::string* error) {
    std::vector<uint8_t> px = ReadPixels(error);
    if (px.empty()) return false;
    // The surface borrows px rather than copying it, so px must stay alive and unresized until the
    // surface is freed.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), options_.width, options_.height, 32,
                                                              options_.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        if (error) *error = SdlError("snapshot surface");
        return false;
    }
    std::vector<uint8_t> png;
    MemoryStream ms{&png};
    SDL_RWops* rw = OpenMemoryWriter(ms);
    // The final 1 has SDL_image close the stream, which frees it on success and failure alike. If
    // no stream could be made, the encoder isn't called.
    const bool encoded = rw && IMG_SavePNG_RW(surface, rw, 1) == 0;
    SDL_FreeSurface(surface);
    if (!encoded) {
        if (error) *error = SdlError("PNG encode");
        return false;
    }
    std::string why;
    // The file is touched only once the whole PNG is in memory, so an encoding error leaves an
    // earlier snapshot of that name alone.
    if (!WriteFileAtomic(file, std::span<const uint8_t>(png), &why)) {
        if (error) *error = "snapshot " + file.string() + ": " + why;
        return false;
    }
    return true;
}

}  // namespace engine
