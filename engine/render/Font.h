#pragma once
// A font file rasterised on demand through SDL2_ttf. Glyphs are rendered
// white once per pixel size and style and packed into atlas pages, so a
// whole text draws as one triangle list per page and colours come from the
// vertices.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Rect.h"
#include "engine/render/Texture.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

struct GlyphInfo {
    int page = -1;            // atlas page; -1: nothing to draw (space)
    Rect pixels;              // rectangle in the page, y up from its bottom
    float left = 0.0f;        // left edge of the bitmap relative to the pen
    float width = 0.0f, height = 0.0f;  // bitmap size; its top is the line top
    float advance = 0.0f;
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Opens a font file (face index for collections). None, with an error
    // logged, when the file cannot be opened. Fonts are shared by path.
    static std::shared_ptr<Font> Load(const std::string& path, int faceIndex = 0);
    // The font texts use unless they name another: a CJK-capable face,
    // since the game's texts are Chinese.
    static std::shared_ptr<Font> Default();
    static void SetDefaultPath(const std::string& path, int faceIndex = 0);
    static const std::string& DefaultPath();

    const std::string& path() const { return path_; }

    // Vertical metrics at a pixel size, in pixels.
    float Ascent(int pixelSize, FontStyle style);
    float LineHeight(int pixelSize, FontStyle style);
    // Renders the glyph on first use.
    const GlyphInfo& Glyph(uint32_t codepoint, int pixelSize, FontStyle style);
    std::shared_ptr<Texture> Page(int pixelSize, FontStyle style, int page);

    static constexpr int kPageSize = 512;
    static constexpr int kMaxPixelSize = 256;

private:
    Font(std::string path, int faceIndex);
    struct Face {
        TTF_Font* font = nullptr;
        std::vector<std::shared_ptr<Texture>> pages;
        int shelfX = 0, shelfY = 0, shelfH = 0;  // packing cursor, from the top
        std::unordered_map<uint32_t, GlyphInfo> glyphs;
        bool failed = false;
    };
    Face* GetFace(int pixelSize, FontStyle style);
    bool Pack(Face& f, int w, int h, int& page, int& x, int& y);

    std::string path_;
    int faceIndex_;
    std::map<std::pair<int, int>, Face> faces_;
};

}  // namespace engine
