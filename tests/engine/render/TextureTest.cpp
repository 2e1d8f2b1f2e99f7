/*
 * Builds small images in memory, encodes them as PNG through SDL_image and decodes them again, so
 * no picture files are needed. Pixel rows count from the bottom, which the decoder has to honour
 * although PNG stores the top row first. Further tests cover input that cannot be decoded, sprite
 * rectangles turned into texture coordinates, and colour parsing.
 */
#include "engine/render/Texture.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace {

std::vector<uint8_t> Png(SDL_Surface* s) {
    // The buffer is fixed at 65536 bytes and does not grow, so the encoded image has to fit in it.
    std::vector<uint8_t> out(1 << 16);
    SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
    // The final 0 keeps the stream open, because its position is read next to learn the encoded
    // length.
    EXPECT_EQ(IMG_SavePNG_RW(s, rw, 0), 0);
    out.resize(static_cast<size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    return out;
}

TEST(TextureTest, PngBytesDecodeWithRowsCountedFromTheBottom) {
    auto src = Texture::Create(3, 2, Color::FromBytes(10, 20, 30, 255));
    src->SetPixel(0, 1, Color::FromBytes(255, 0, 0, 128));  // top-left
    const auto bytes = Png(src->surface());
    std::string error;
    auto t = Texture::LoadFromMemory(bytes.data(), bytes.size(), "pic", &error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->width(), 3);
    EXPECT_EQ(t->height(), 2);
    EXPECT_EQ(t->name, "pic");
    EXPECT_EQ(t->GetPixel(0, 1), Color::FromBytes(255, 0, 0, 128));
    EXPECT_EQ(t->GetPixel(2, 0), Color::FromBytes(10, 20, 30, 255));
    // Reading outside the 3 by 2 image gives the clear colour.
    EXPECT_EQ(t->GetPixel(5, 5), Color::Clear());
    EXPECT_NE(t->id(), src->id());
}

TEST(TextureTest, BadBytesFailWithAReason) {
    std::string error;
    const char junk[] = "not a picture at all";
    EXPECT_FALSE(Texture::LoadFromMemory(junk, sizeof junk, "junk", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Texture::LoadFromMemory(nullptr, 0, "none", &error));
    // A PNG cut short.
    auto bytes = Png(Texture::Create(8, 8, Color::White())->surface());
    // Half the bytes still begin with a valid PNG signature, so the failure has to come from the
    // missing data and not from the format check.
    bytes.resize(bytes.size() / 2);
    EXPECT_FALSE(Texture::LoadFromMemory(bytes.data(), bytes.size(), "cut", &error));
    velto_test::TempDir dir;
    EXPECT_FALSE(Texture::LoadFromFile((dir.path() / "missing.png").string(), &error));
}

TEST(TextureTest, LoadsFromAFile) {
    velto_test::TempDir dir;
    auto bytes = Png(Texture::Create(4, 4, Color::FromBytes(1, 2, 3))->surface());
    const auto file = dir.path() / "a.png";
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the load below.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string error;
    auto t = Texture::LoadFromFile(file.string(), &error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->GetPixel(3, 3), Color::FromBytes(1, 2, 3));
}

TEST(TextureTest, SpritesClipTheirRectangleAndGiveUVs) {
    auto tex = Texture::Create(100, 50);
    auto s = Sprite::Create(tex, {10, 10, 200, 20}, {0.5f, 0.5f}, 100, {2, 3, 4, 5});
    ASSERT_TRUE(s);
    // The rectangle starts at 10 and asks for 200, but the texture ends at 100, leaving 90.
    EXPECT_FLOAT_EQ(s->rect.width, 90);
    const glm::vec4 outer = s->outerUV(), inner = s->innerUV();
    // The outer coordinates are left, bottom, right and top divided by the texture size: 10/100,
    // 10/50, 100/100 and 30/50.
    EXPECT_FLOAT_EQ(outer.x, 0.1f);
    EXPECT_FLOAT_EQ(outer.y, 0.2f);
    EXPECT_FLOAT_EQ(outer.z, 1.0f);
    EXPECT_FLOAT_EQ(outer.w, 0.6f);
    // The border moves the edges inward: the left one to (10 + 2)/100 = 0.12, the top one to (30 -
    // 5)/50 = 0.5.
    EXPECT_FLOAT_EQ(inner.x, 0.12f);
    EXPECT_FLOAT_EQ(inner.w, 0.5f);
    EXPECT_FALSE(Sprite::Create(nullptr, {0, 0, 1, 1}));
}

TEST(ColorTest, ParsesHexAndNames) {
    EXPECT_EQ(Color::Parse("#FF8000"), Color::FromBytes(255, 128, 0));
    EXPECT_EQ(Color::Parse("#ff800080"), Color::FromBytes(255, 128, 0, 128));
    // With three digits each one is doubled, so F00 reads as FF0000.
    EXPECT_EQ(Color::Parse("#F00"), Color::FromBytes(255, 0, 0));
    EXPECT_EQ(Color::Parse("Yellow"), Color::FromBytes(255, 255, 0));
    EXPECT_FALSE(Color::Parse("#12345"));
    EXPECT_FALSE(Color::Parse("#GG0000"));
    EXPECT_FALSE(Color::Parse("mauve"));
}

}  // namespace
