#include "engine/render/ImagePass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"

using namespace engine;

namespace {

std::shared_ptr<Texture> Checkerboard(int w, int h, int cell) {
    auto t = Texture::Create(w, h);
    const ImageView v(*t);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = v.At(x, y);
            const uint8_t c = ((x / cell + y / cell) % 2) ? 255 : 0;
            p[0] = c; p[1] = static_cast<uint8_t>(255 - c); p[2] = static_cast<uint8_t>(x * 7); p[3] = 255;
        }
    return t;
}

bool SamePixels(const Texture& a, const Texture& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    const ImageView va(a), vb(b);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x)
            if (va.Row(y)[x] != vb.Row(y)[x]) return false;
    return true;
}

double Mean(const Texture& t, int channel) {
    const ImageView v(t);
    double sum = 0;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) sum += v.At(x, y)[channel];
    return sum / (t.width() * t.height());
}

TEST(ImagePassTest, GaussianBlurOfSizeZeroIsPixelIdentical) {
    auto src = Checkerboard(31, 17, 3);
    auto mid = Texture::Create(31, 17), out = Texture::Create(31, 17);
    Material m("Custom/GaussianBlur");
    m.SetFloat("_blurSize", 0);
    Graphics::Blit(src, mid, &m, 0);
    Graphics::Blit(mid, out, &m, 1);
    EXPECT_TRUE(SamePixels(*src, *out));
}

// Reference: the separable 7-tap kernel in doubles, clamped at the edges.
std::vector<double> ReferenceBlur(const Texture& t, int channel) {
    const int w = t.width(), h = t.height();
    const ImageView v(t);
    const auto k = GaussianWeights();
    std::vector<double> tmp(static_cast<size_t>(w * h)), out(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = -3; i <= 3; ++i) s += k[static_cast<size_t>(i + 3)] * v.At(x, std::clamp(y + i, 0, h - 1))[channel];
            tmp[static_cast<size_t>(y * w + x)] = s;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = -3; i <= 3; ++i) s += k[static_cast<size_t>(i + 3)] * tmp[static_cast<size_t>(y * w + std::clamp(x + i, 0, w - 1))];
            out[static_cast<size_t>(y * w + x)] = s;
        }
    return out;
}

TEST(ImagePassTest, GaussianBlurOneKeepsTheMeanAndMatchesAReference) {
    auto src = Checkerboard(64, 40, 2);
    auto mid = Texture::Create(64, 40), out = Texture::Create(64, 40);
    Material m("Custom/GaussianBlur");
    Graphics::Blit(src, mid, &m, 0);
    Graphics::Blit(mid, out, &m, 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(Mean(*out, c), Mean(*src, c), 0.01 * std::max(1.0, Mean(*src, c))) << c;
        const auto ref = ReferenceBlur(*src, c);
        const ImageView v(*out);
        int worst = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x)
                worst = std::max(worst, static_cast<int>(std::lround(std::fabs(v.At(x, y)[c] - ref[static_cast<size_t>(y * 64 + x)]))));
        EXPECT_LE(worst, 2) << c;
    }
    // The checkerboard is actually smoothed.
    const int red = ImageView(*out).At(10, 10)[0];
    EXPECT_GT(red, 60);
    EXPECT_LT(red, 195);
}

// One white pixel through the outline's two-tap pass: each tap at a half
// pixel takes a quarter of the four pixels around it.
TEST(ImagePassTest, TapOffsetsAreInSourcePixels) {
    struct Case { float a; int x, y, expected; };
    const Case cases[] = {
        {1.0f, 4, 4, 0},     // whole pixels: the taps land beside the dot
        {1.0f, 3, 3, 128},   // (-1, +1): up-left of the dot sees it
        {1.0f, 5, 5, 128},
        {0.5f, 4, 4, 64},    // each half-pixel tap sees a quarter
        {0.5f, 3, 3, 32},
        {1.5f, 4, 4, 0},
    };
    for (const Case& c : cases) {
        auto src = Texture::Create(9, 9, Color::Clear()), dst = Texture::Create(9, 9);
        ImageView(*src).At(4, 4)[3] = 255;
        Material m("Custom/TwoTapBlur");
        // (-a, a) and (a, -a), y up: up-left and down-right in the image.
        Graphics::BlitMultiTap(src, dst, &m, {glm::vec2(-c.a, c.a), glm::vec2(c.a, -c.a)});
        EXPECT_NEAR(ImageView(*dst).At(c.x, c.y)[3], c.expected, 1) << c.a << " at " << c.x << "," << c.y;
    }
}

// The taps' mean against bilinear samples taken one pixel at a time, on
// noise, for tap counts and offsets whose reads fall off every edge: the
// rows run in whole-row loops and only edge columns are clamped one by one.
TEST(ImagePassTest, TapsMatchPerPixelSamplesUpToTheEdges) {
    auto src = Texture::Create(37, 23);
    uint32_t seed = 12345;
    const ImageView sv(*src);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37 * 4; ++x) sv.Row(y)[x] = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    const std::vector<std::vector<glm::vec2>> cases = {
        {{-0.5f, 0.5f}, {0.5f, -0.5f}},
        {{-1.9f, 1.9f}, {1.9f, -1.9f}},
        {{2.25f, 0.75f}},
        {{-1.5f, -1.5f}, {1.5f, -1.5f}, {-1.5f, 1.5f}, {1.5f, 1.5f}},
        {{-3.2f, 0.0f}, {0.0f, 2.6f}, {4.1f, -1.3f}},  // three: the general path
        {{40.0f, -30.0f}, {-0.3f, 0.0f}},             // beyond the image
    };
    Material m("Custom/TwoTapBlur");
    for (const auto& taps : cases) {
        auto dst = Texture::Create(37, 23);
        Graphics::BlitMultiTap(src, dst, &m, taps);
        int worst = 0;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) {
                glm::vec4 sum(0);
                for (const glm::vec2& t : taps)  // offsets have y up
                    sum += SampleBilinear(sv, static_cast<float>(x) + 0.5f + t.x, static_cast<float>(y) + 0.5f - t.y);
                sum /= static_cast<float>(taps.size());
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(ImageView(*dst).At(x, y)[c] - static_cast<int>(std::lround(sum[c]))));
            }
        EXPECT_LE(worst, 2) << taps.size() << " taps, first at " << taps[0].x << "," << taps[0].y;
    }
}

// The horizontal Gaussian reads a row widened by its edge pixels; a size
// far past the width reads only the edges, and either way matches the
// clamped reference.
TEST(ImagePassTest, HorizontalGaussianClampsAtBothEdgesWhateverTheSize) {
    auto src = Checkerboard(13, 5, 2);
    for (float size : {1.0f, 2.5f, 50.0f}) {
        Material m("Custom/GaussianBlur");
        m.SetFloat("_blurSize", size);
        auto out = Texture::Create(13, 5);
        Graphics::Blit(src, out, &m, 1);
        const auto k = GaussianWeights();
        const ImageView v(*src);
        int worst = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x)
                for (int c = 0; c < 4; ++c) {
                    double s = 0;
                    for (int i = -3; i <= 3; ++i) {
                        const double at = x + i * static_cast<double>(size);
                        const int x0 = static_cast<int>(std::floor(at));
                        const double f = at - x0;
                        s += k[static_cast<size_t>(i + 3)] * ((1 - f) * v.At(std::clamp(x0, 0, 12), y)[c] +
                                                               f * v.At(std::clamp(x0 + 1, 0, 12), y)[c]);
                    }
                    worst = std::max(worst, std::abs(ImageView(*out).At(x, y)[c] - static_cast<int>(std::lround(s))));
                }
        EXPECT_LE(worst, 1) << size;
    }
}

TEST(ImagePassTest, DownToOnePixelAndBackUpKeepsTheSize) {
    auto src = Checkerboard(4, 4, 1);
    auto one = RenderTexture::GetTemporary(0, 0);  // under a pixel: 1 x 1, never 0 x 0
    ASSERT_EQ(one->width(), 1);
    ASSERT_EQ(one->height(), 1);
    auto back = RenderTexture::GetTemporary(4, 4);
    Graphics::Blit(src, one);
    Graphics::Blit(one, back);
    EXPECT_EQ(back->width(), 4);
    const uint8_t* p = ImageView(*one).At(0, 0);
    EXPECT_NEAR(p[0], 128, 1);  // the mean of the checkerboard's red
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(ImageView(*back).At(x, y)[0], p[0]);
    RenderTexture::ReleaseTemporary(one);
    RenderTexture::ReleaseTemporary(back);
}

TEST(ImagePassTest, FlatCutoffAndCompositeMakeARing) {
    // Silhouette: a 3 x 3 square; its blur, cut by the sharp silhouette,
    // leaves a ring that the composite adds over a grey scene.
    auto sil = Texture::Create(11, 11, Color::Clear());
    for (int y = 4; y <= 6; ++y)
        for (int x = 4; x <= 6; ++x) ImageView(*sil).At(x, y)[3] = 255;
    auto flat = Texture::Create(11, 11);
    Material red("Custom/OutLineRed");
    Graphics::Blit(sil, flat, &red);
    EXPECT_EQ(flat->GetPixel(5, 5), Color(1, 0, 0, 1));
    EXPECT_EQ(flat->GetPixel(0, 0), Color::Clear());

    auto blurred = Texture::Create(11, 11);
    Material four("Custom/FourTapBlur");
    Graphics::Blit(flat, blurred, &four);
    Material cut("Custom/OutLineCutoff");
    Graphics::Blit(flat, blurred, &cut);
    EXPECT_EQ(ImageView(*blurred).At(5, 5)[3], 0);  // inside: cut out
    EXPECT_GT(ImageView(*blurred).At(3, 3)[3], 0);  // just outside: ring
    EXPECT_EQ(ImageView(*blurred).At(0, 0)[3], 0);  // far: nothing

    auto scene = Texture::Create(11, 11, Color::FromBytes(100, 100, 100, 255));
    Material comp("Custom/OutLineComposite");
    Graphics::Blit(blurred, scene, &comp);
    const uint8_t* ring = ImageView(*scene).At(3, 3);
    EXPECT_GT(ring[0], 100);   // red added
    EXPECT_EQ(ring[1], 100);
    EXPECT_EQ(ImageView(*scene).At(5, 5)[0], 100);
    EXPECT_EQ(ImageView(*scene).At(0, 0)[0], 100);
}

TEST(ImagePassTest, AMissingShaderMaterialOrPassCopiesTheSourceThrough) {
    auto src = Checkerboard(8, 8, 2);
    Material unknown("No/Such");
    Material blur("Custom/GaussianBlur");
    for (int pass : {-1, 0}) {
        auto a = Texture::Create(8, 8);
        Graphics::Blit(src, a, &unknown, pass);
        EXPECT_TRUE(SamePixels(*src, *a));
    }
    auto b = Texture::Create(8, 8);
    Graphics::Blit(src, b, nullptr);
    EXPECT_TRUE(SamePixels(*src, *b));
    auto c = Texture::Create(8, 8);
    Graphics::Blit(src, c, &blur, 5);  // no pass 5
    EXPECT_TRUE(SamePixels(*src, *c));
    Graphics::Blit(nullptr, c);  // no image: nothing happens
    Graphics::Blit(src, nullptr);
    EXPECT_TRUE(SamePixels(*src, *c));
}

TEST(ImagePassTest, AnInPlaceBlitReadsTheSourceBeforeWritingIt) {
    auto a = Checkerboard(16, 16, 1);
    auto b = Checkerboard(16, 16, 1);
    auto out = Texture::Create(16, 16);
    Material m("Custom/GaussianBlur");
    Graphics::Blit(a, a, &m, 1);
    Graphics::Blit(b, out, &m, 1);
    EXPECT_TRUE(SamePixels(*a, *out));
}

}  // namespace
