/*
 * Loads fonts through SDL_ttf and draws their glyphs, as they are first asked for, into texture
 * pages that text can be drawn from. Load shares one Font per path and face index, and each Font
 * opens a separate face for every pixel size and style used. Glyph looks in that face's cache, and
 * on a miss renders the character, has Pack find room and copies the pixels into a page. The page
 * number it returns is only meaningful to Page with the same size and style, since each face has
 * its own pages.
 */
#include "engine/render/Font.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/core/Log.h"

namespace engine {
namespace {

bool EnsureTtf() {
    // Runs once per process and keeps the answer, so a failed start is logged once and not tried
    // again.
    static const bool ok = [] {
        if (TTF_WasInit() || TTF_Init() == 0) return true;
        LogError(std::string("cannot start the font library: ") + TTF_GetError());
        return false;
    }();
    return ok;
}

std::string& DefaultFontPath() {
    static std::string p = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    return p;
}
int& DefaultFontFace() {
    static int i = 0;
    return i;
}

// Holds weak pointers, so the registry never keeps a font loaded; an expired entry is simply
// loaded anew and overwritten.
std::map<std::pair<std::string, int>, std::weak_ptr<Font>>& Registry() {
    static std::map<std::pair<std::string, int>, std::weak_ptr<Font>> r;
    return r;
}

// Lets Glyph return a reference even when no face could be opened.
const GlyphInfo kEmptyGlyph{};

}  // namespace

Font::Font(std::string path, int faceIndex) : path_(std::move(path)), faceIndex_(faceIndex) {}

Font::~Font() {
    for (auto& [k, f] : faces_)
        if (f.font) TTF_CloseFont(f.font);
}

std::shared_ptr<Font> Font::Load(const std::string& path, int faceIndex) {
    if (!EnsureTtf()) return nullptr;
    auto key = std::make_pair(path, faceIndex);
    if (auto existing = Registry()[key].lock()) return existing;
    // Probe once so a wrong path fails here, not at every draw.
    TTF_Font* probe = TTF_OpenFontIndex(path.c_str(), 12, faceIndex);
    if (!probe) {
        LogError("cannot open font \"" + path + "\": " + TTF_GetError());
        return nullptr;
    }
    TTF_CloseFont(probe);
    auto f = std::shared_ptr<Font>(new Font(path, faceIndex));
    Registry()[key] = f;
    return f;
}

std::shared_ptr<Font> Font::Default() {
    static std::shared_ptr<Font> held;  // the default stays loaded
    static std::string failed;          // tried once, not again every frame
    // The key joins path and face index, so changing either one allows a new attempt after a
    // failure.
    const std::string key = DefaultFontPath() + "#" + std::to_string(DefaultFontFace());
    if (held && held->path_ == DefaultFontPath() && held->faceIndex_ == DefaultFontFace()) return held;
    if (failed == key) return nullptr;
    // Replacing the held pointer drops only this function's share; text still using the previous
    // default keeps it alive.
    held = Load(DefaultFontPath(), DefaultFontFace());
    if (!held) failed = key;
    return held;
}

void Font::SetDefaultPath(const std::string& path, int faceIndex) {
    DefaultFontPath() = path;
    DefaultFontFace() = faceIndex;
}

const std::string& Font::DefaultPath() { return DefaultFontPath(); }

Font::Face* Font::GetFace(int pixelSize, FontStyle style) {
    // Sizes outside the range share the face of the nearest limit, so they add no cache entries of
    // their own.
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    auto& f = faces_[{pixelSize, static_cast<int>(style)}];
    if (!f.font && !f.failed) {
        f.font = TTF_OpenFontIndex(path_.c_str(), pixelSize, faceIndex_);
        if (!f.font) {
            // Remembered so that later calls return null at once instead of opening the file and
            // logging again on every draw.
            f.failed = true;
            LogError("cannot open font \"" + path_ + "\": " + TTF_GetError());
        } else {
            int s = TTF_STYLE_NORMAL;
            if (style == FontStyle::Bold || style == FontStyle::BoldAndItalic) s |= TTF_STYLE_BOLD;
            if (style == FontStyle::Italic || style == FontStyle::BoldAndItalic) s |= TTF_STYLE_ITALIC;
            TTF_SetFontStyle(f.font, s);
        }
    }
    return f.font ? &f : nullptr;
}

float Font::Ascent(int pixelSize, FontStyle style) {
    auto* f = GetFace(pixelSize, style);
    // Without a face the requested size stands in, so layout still gets a usable height.
    return f ? static_cast<float>(TTF_FontAscent(f->font)) : static_cast<float>(pixelSize);
}

float Font::LineHeight(int pixelSize, FontStyle style) {
    auto* f = GetFace(pixelSize, style);
    return f ? static_cast<float>(TTF_FontLineSkip(f->font)) : static_cast<float>(pixelSize);
}

// Fills pages in rows from the top left, with one empty pixel between glyphs. After a 20 by 24
// glyph at (0, 0) the next goes to x 21, and the next row starts at y 25. Returns false for a
// glyph larger than a page, before anything is changed.
bool Font::Pack(Face& f, int w, int h, int& page, int& x, int& y) {
    if (w > kPageSize || h > kPageSize) return false;
    if (f.pages.empty() || f.shelfX + w > kPageSize) {
        f.shelfX = 0;
        // shelfH is the tallest glyph of the row being closed, so the new row clears all of it.
        f.shelfY += f.shelfH + 1;
        f.shelfH = 0;
    }
    // Only the last page takes new glyphs. The reset also undoes the row step made above for the
    // very first page.
    if (f.pages.empty() || f.shelfY + h > kPageSize) {
        f.pages.push_back(Texture::Create(kPageSize, kPageSize, Color::Clear(), "glyphs:" + path_));
        f.shelfX = f.shelfY = f.shelfH = 0;
    }
    page = static_cast<int>(f.pages.size()) - 1;
    x = f.shelfX;
    y = f.shelfY;
    f.shelfX += w + 1;
    f.shelfH = std::max(f.shelfH, h);
    return true;
}

const GlyphInfo& Font::Glyph(uint32_t cp, int pixelSize, FontStyle style) {
    auto* f = GetFace(pixelSize, style);
    if (!f) return kEmptyGlyph;
    auto it = f->glyphs.find(cp);
    if (it != f->glyphs.end()) return it->second;
    GlyphInfo g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    if (TTF_GlyphMetrics32(f->font, cp, &minx, &maxx, &miny, &maxy, &adv) == 0) g.advance = static_cast<float>(adv);
    // Characters without ink, such as a space, keep their advance but take no room in a page.
    // Failed metrics leave the box at zero and end up here too.
    const bool blank = maxx <= minx || maxy <= miny;
    if (!blank) {
        SDL_Surface* s = TTF_RenderGlyph32_Blended(f->font, cp, SDL_Color{255, 255, 255, 255});
        SDL_Surface* rgba = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        if (s) SDL_FreeSurface(s);
        int page = 0, x = 0, y = 0;
        if (rgba && Pack(*f, rgba->w, rgba->h, page, x, y)) {
            auto& tex = f->pages[static_cast<size_t>(page)];
            SDL_Surface* dst = tex->surface();
            // Copied row by row because the two surfaces can have different pitches; both offsets
            // count 4 bytes per pixel.
            for (int row = 0; row < rgba->h; ++row)
                std::memcpy(static_cast<uint8_t*>(dst->pixels) + (y + row) * dst->pitch + x * 4,
                            static_cast<const uint8_t*>(rgba->pixels) + row * rgba->pitch,
                            static_cast<size_t>(rgba->w) * 4);
            // The pixels were written straight into the surface, so the texture has to be told
            // that they changed.
            tex->MarkModified();
            g.page = page;
            // Pages are packed from the top; sprite-style rectangles count from the bottom.
            g.pixels = {static_cast<float>(x), static_cast<float>(kPageSize - y - rgba->h),
                        static_cast<float>(rgba->w), static_cast<float>(rgba->h)};
            // Negative only when the ink starts left of the pen: minx -2 gives -2, minx 3 gives 0.
            g.left = static_cast<float>(std::min(0, minx));
            g.width = static_cast<float>(rgba->w);
            g.height = static_cast<float>(rgba->h);
        }
        if (rgba) SDL_FreeSurface(rgba);
    }
    // Stored even when rendering or packing failed, so a character is tried once per face and not
    // on each draw.
    return f->glyphs.emplace(cp, g).first->second;
}

std::shared_ptr<Texture> Font::Page(int pixelSize, FontStyle style, int page) {
    auto* f = GetFace(pixelSize, style);
    if (!f || page < 0 || page >= static_cast<int>(f->pages.size())) return nullptr;
    return f->pages[static_cast<size_t>(page)];
}

}  // namespace engine
