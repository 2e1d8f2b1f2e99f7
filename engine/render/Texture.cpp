/*
 * Keeps images as SDL surfaces with four bytes per pixel, and reads and writes them with y counted
 * from the bottom. Encoded data and files are decoded by SDL_image and then pass through
 * FromSurface, which converts them to RGBA32; Create allocates that format directly. The pixel
 * methods depend on this layout. Each texture owns its surface and frees it when destroyed, and
 * failed loads return null, with the reason in *error if the caller gave one.
 */
#include "engine/render/Texture.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {
namespace {
// Atomic, so textures built on different threads still get different ids. The first id is 1.
std::atomic<uint64_t> g_nextId{1};

void EnsureImageCodecs() {
    // A function-local static, so the codecs are set up on the first call only, even when threads
    // race.
    static const bool once = [] {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        return true;
    }();
    (void)once;
}
}  // namespace

// Raised in the constructor and lowered in the destructor.
static std::atomic<size_t> g_live{0};  // textures alive

Texture::Texture(SDL_Surface* owned) : surface_(owned), id_(g_nextId++) { ++g_live; }

Texture::~Texture() {
    SDL_FreeSurface(surface_);
    --g_live;
}

size_t Texture::LiveCount() { return g_live.load(); }

// The conversion makes a new surface for the texture to own. The caller keeps its own and must
// still free it, as both loaders do.
std::shared_ptr<Texture> Texture::FromSurface(const SDL_Surface* surface, std::string name) {
    if (!surface) return nullptr;
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(surface), SDL_PIXELFORMAT_RGBA32, 0);
    if (!conv) return nullptr;
    auto t = std::shared_ptr<Texture>(new Texture(conv));
    t->name = std::move(name);
    return t;
}

std::shared_ptr<Texture> Texture::LoadFromMemory(const void* data, size_t size, std::string name,
                                                 std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Texture> {
        if (error) *error = why;
        return nullptr;
    };
    if (!data || size == 0) return fail("no image data");
    // SDL takes the size as an int, so a larger one would not survive the cast below.
    if (size > static_cast<size_t>(INT32_MAX)) return fail("image data too large");
    EnsureImageCodecs();
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) return fail(SDL_GetError());
    // The 1 makes SDL_image close the stream, also when decoding fails.
    SDL_Surface* s = IMG_Load_RW(rw, 1);
    if (!s) return fail(std::string("cannot decode image: ") + IMG_GetError());
    auto t = FromSurface(s, std::move(name));
    // Freed before the result is checked, so both outcomes release it.
    SDL_FreeSurface(s);
    if (!t) return fail(std::string("cannot convert image: ") + SDL_GetError());
    return t;
}

std::shared_ptr<Texture> Texture::LoadFromFile(const std::string& path, std::string* error) {
    EnsureImageCodecs();
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        if (error) *error = std::string("cannot load image \"") + path + "\": " + IMG_GetError();
        return nullptr;
    }
    auto t = FromSurface(s, path);
    SDL_FreeSurface(s);
    if (!t && error) *error = SDL_GetError();
    return t;
}

std::shared_ptr<Texture> Texture::Create(int width, int height, Color fill, std::string name) {
    // Sizes below 1 become 1, so a request for 0 x 0 gives one pixel.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                                    SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        LogError(std::string("cannot create texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_Color c = fill.ToSDL();
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    auto t = std::shared_ptr<Texture>(new Texture(s));
    t->name = std::move(name);
    return t;
}

const std::shared_ptr<Texture>& Texture::White() {
    // Made on first use and shared by all callers, so a pixel changed through one holder shows for
    // the others.
    static const std::shared_ptr<Texture> white = Create(1, 1, Color::White(), "white");
    return white;
}

Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return Color::Clear();
    // SDL stores the top row first: in an image 4 high, y 0 is row 3. Rows are stepped by pitch,
    // since they may be padded beyond width * 4.
    const int row = surface_->h - 1 - y;
    const auto* p = static_cast<const uint8_t*>(surface_->pixels) + row * surface_->pitch + x * 4;
    return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

void Texture::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return;
    const int row = surface_->h - 1 - y;
    auto* p = static_cast<uint8_t*>(surface_->pixels) + row * surface_->pitch + x * 4;
    SDL_Color s = c.ToSDL();
    p[0] = s.r; p[1] = s.g; p[2] = s.b; p[3] = s.a;
    // Reached only when a pixel was written; coordinates outside the image return earlier.
    MarkModified();
}

}  // namespace engine
